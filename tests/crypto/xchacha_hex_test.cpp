// Opening a sealed text from its digits in chunks, on one thread or two, or in pieces, and sealing
// one handed over in pieces, against libsodium's own one-shot calls.
#include "crypto/xchacha_hex.h"

#include <gtest/gtest.h>
#include <sodium.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "crypto/hex16.h"
#include "crypto/sodium_box.h"

namespace vev::crypto {
namespace {

using detail::ChunkPlan;

// A multiple of ChaCha20's 64-byte block, like the other chunk sizes passed to Plans.
constexpr std::size_t kRealChunk = 64 << 10;

// One sealed text cut into its parts, so that a test can change a single part and leave the others
// intact.
struct Sealed {
  std::string nonce;
  std::string text;
  std::string tag;
};

Sealed Seal(std::string_view plain, std::string_view associated, const SecureBytes& key) {
  std::string whole;
  SealXChaCha(plain, associated, key, whole);
  // SealXChaCha writes nonce, text and tag in that order, and the text is as long as the plain
  // one.
  return {whole.substr(0, kNonceSize), whole.substr(kNonceSize, plain.size()),
          whole.substr(kNonceSize + plain.size())};
}

// The pointer borrows from s, so the string has to outlive its use.
const unsigned char* Bytes(const std::string& s) {
  return reinterpret_cast<const unsigned char*>(s.data());
}

// What libsodium's one-shot decryption gives, or nothing when it refuses.
std::optional<std::string> Reference(const Sealed& sealed, std::string_view associated,
                                     const SecureBytes& key) {
  std::string plain(sealed.text.size(), '\0');
  if (crypto_aead_xchacha20poly1305_ietf_decrypt_detached(
          reinterpret_cast<unsigned char*>(plain.data()), nullptr, Bytes(sealed.text),
          sealed.text.size(), Bytes(sealed.tag),
          reinterpret_cast<const unsigned char*>(associated.data()), associated.size(),
          Bytes(sealed.nonce), key.data()) != 0) {
    return std::nullopt;
  }
  return plain;
}

// Opened by plan, or by OpenXChaChaHex when there is none; out starts dirty to show what is
// written.
std::optional<std::string> Open(const Sealed& sealed, std::string_view associated,
                                const SecureBytes& key, std::optional<ChunkPlan> plan,
                                std::string* left = nullptr) {
  const std::string hex = StrToHex(sealed.text);
  // With a known non-zero filling, output that was never written cannot pass for output that was
  // wiped.
  std::string out(sealed.text.size(), '\x5A');
  const bool opened =
      plan ? detail::OpenXChaChaHexInChunks(Bytes(sealed.nonce), hex, out.data(), Bytes(sealed.tag),
                                            associated, key, *plan)
           : OpenXChaChaHex(Bytes(sealed.nonce), hex, out.data(), Bytes(sealed.tag), associated,
                            key);
  // Copied before the result is looked at, because the tests of refusal need to see what was left
  // in the buffer.
  if (left) *left = out;
  if (!opened) return std::nullopt;
  return out;
}

// The same chunk size without and with a second thread, which must make no difference to the
// result.
std::vector<ChunkPlan> Plans(std::size_t chunk) {
  return {{chunk, false}, {chunk, true}};
}

TEST(OpenXChaChaHex, InChunksGivesWhatLibsodiumGivesForEverySizeAndAssociatedData) {
  // Reference calls libsodium directly, and the library has to be initialised first.
  EnsureSodium();
  const SecureBytes key(RandomBytes(kKeySize));
  for (std::size_t chunk : {std::size_t{64}, std::size_t{192}, kRealChunk}) {
    // The sizes sit on both sides of a cipher block and of a chunk; the last one gives five full
    // chunks and a tail of 17 bytes, 337 bytes in all for chunks of 64.
    const std::size_t sizes[] = {0, 1, 63, 64, 65, chunk - 1, chunk, chunk + 1, 5 * chunk + 17};
    for (std::size_t size : sizes) {
      // Poly1305 pads the associated data to 16 bytes: 15 needs one byte of padding, 16 none, and
      // 17 and 33 need fifteen.
      for (std::size_t ad_size : {0u, 1u, 15u, 16u, 17u, 33u}) {
        const std::string plain = RandomBytes(size);
        const std::string associated = RandomBytes(ad_size);
        const Sealed sealed = Seal(plain, associated, key);
        // Shows that the sample itself is sound, so a failure below lies in the opening by chunks.
        ASSERT_TRUE(Reference(sealed, associated, key) == plain);
        for (const ChunkPlan& plan : Plans(chunk)) {
          EXPECT_TRUE(Open(sealed, associated, key, plan) == plain)
              << "chunk " << chunk << " size " << size << " ad " << ad_size << " threads "
              << plan.second_thread;
        }
      }
    }
  }
}

// Below a megabyte the one-shot call opens it, from there on chunks on two threads.
TEST(OpenXChaChaHex, OpensSmallAndLargeTextsAlike) {
  const SecureBytes key(RandomBytes(kKeySize));
  for (std::size_t size : {0u, 1u, 4096u, (1u << 20) - 1, 1u << 20, (3u << 20) + 100}) {
    const std::string plain = RandomBytes(size);
    const Sealed sealed = Seal(plain, "ad", key);
    EXPECT_TRUE(Open(sealed, "ad", key, std::nullopt) == plain) << size;
    Sealed changed = sealed;
    changed.tag[0] ^= 1;
    std::string left;
    EXPECT_FALSE(Open(changed, "ad", key, std::nullopt, &left)) << size;
    // The buffer keeps its full length and holds zeros throughout, not the 0x5A it started with.
    EXPECT_TRUE(left == std::string(size, '\0')) << size;
  }
}

// Any changed byte fails the tag, and what was deciphered before the tag was checked is wiped.
TEST(OpenXChaChaHex, AnyChangedByteFailsAndLeavesTheOutputZeroed) {
  const SecureBytes key(RandomBytes(kKeySize));
  const SecureBytes other_key(RandomBytes(kKeySize));
  // With chunks of 64 this makes three full ones and a last one of 5 bytes.
  const std::string plain = RandomBytes(3 * 64 + 5);
  const std::string associated = RandomBytes(20);
  const Sealed sealed = Seal(plain, associated, key);
  const std::string zeros(plain.size(), '\0');
  for (const ChunkPlan& plan : Plans(64)) {
    // Expects both a refusal and a zeroed buffer; what and at name the changed part and byte if
    // either fails.
    auto expect_refused = [&](const Sealed& s, std::string_view ad, const SecureBytes& k,
                              const char* what, std::size_t at) {
      std::string left;
      EXPECT_FALSE(Open(s, ad, k, plan, &left)) << what << " " << at;
      EXPECT_EQ(left, zeros) << what << " " << at;
    };
    // Takes a pointer to one member of Sealed and flips one bit in each of its bytes in turn. The
    // bit moves with the position: byte 0 loses or gains bit 0, byte 9 bit 1.
    auto each_byte = [&](std::string Sealed::*part, const char* what) {
      for (std::size_t at = 0; at < (sealed.*part).size(); ++at) {
        // A fresh copy each time, so just one byte is wrong and earlier changes cannot hide that a
        // later one goes unnoticed.
        Sealed changed = sealed;
        (changed.*part)[at] ^= static_cast<char>(1 << (at % 8));
        expect_refused(changed, associated, key, what, at);
      }
    };
    each_byte(&Sealed::text, "text");
    each_byte(&Sealed::tag, "tag");
    each_byte(&Sealed::nonce, "nonce");
    for (std::size_t at = 0; at < associated.size(); ++at) {
      std::string ad = associated;
      ad[at] ^= 0x80;
      expect_refused(sealed, ad, key, "associated", at);
    }
    // Dropping a byte changes the associated data's length as well as its content.
    expect_refused(sealed, associated.substr(1), key, "shorter associated", 0);
    expect_refused(sealed, associated, other_key, "key", 0);
    // The untouched text still opens under the same plan, so the refusals above come from the
    // changes.
    ASSERT_EQ(Open(sealed, associated, key, plan), plain);
  }
}

// The digits are decoded as HexToBytes decodes them: "2G" stands for the byte of "30", since 'G'
// counts 16.
TEST(OpenXChaChaHex, DecodesAnyCharactersAsHexToBytesDoes) {
  const SecureBytes key(RandomBytes(kKeySize));
  const std::string plain = RandomBytes(1000);
  const Sealed sealed = Seal(plain, "", key);
  std::string hex = StrToHex(sealed.text);
  // Rewrites each pair to other characters of the same value: the high digit goes down by one,
  // which takes 16 away, and the low one goes up by 16. "AF" becomes "9V", since V counts 31 and 9
  // * 16 + 31 = 0xAF.
  for (std::size_t i = 0; i < hex.size(); i += 2) {
    // A high digit of 0 cannot go lower, so that pair stays as it is.
    if (hex[i] == '0') continue;
    hex[i] = hex[i] == 'A' ? '9' : static_cast<char>(hex[i] - 1);
    hex[i + 1] = static_cast<char>((hex[i + 1] <= '9' ? hex[i + 1] - '0' : hex[i + 1] - 55) + 'G');
  }
  // Checks the rewriting by itself first; otherwise a slip in it would look like a failed opening.
  ASSERT_EQ(HexToStr(hex), sealed.text);
  for (const ChunkPlan& plan : Plans(128)) {
    std::string out(plain.size(), '\0');
    ASSERT_TRUE(detail::OpenXChaChaHexInChunks(Bytes(sealed.nonce), hex, out.data(),
                                               Bytes(sealed.tag), "", key, plan));
    EXPECT_EQ(out, plain);
  }
}

// What OpenXChaChaHexInPieces hands over, joined; nothing when it refuses (and then it must not
// have handed over anything).
std::optional<std::string> OpenInPieces(const Sealed& sealed, std::string_view associated,
                                        const SecureBytes& key, std::size_t piece) {
  std::string joined;
  std::size_t largest = 0;
  // The temporary digits live until the whole call returns, so they are valid during each
  // callback.
  const bool opened =
      OpenXChaChaHexInPieces(Bytes(sealed.nonce), StrToHex(sealed.text), Bytes(sealed.tag),
                             associated, key, piece, [&](std::string_view p) {
                               largest = std::max(largest, p.size());
                               joined += p;
                             });
  // Allows for one whole 64-byte cipher block even if a smaller piece is asked for.
  EXPECT_LE(largest, std::max<std::size_t>(piece, 64));
  if (!opened) {
    // Here the tag has to be checked before anything is deciphered, since a piece once handed over
    // cannot be wiped as OpenXChaChaHex wipes its buffer.
    EXPECT_TRUE(joined.empty());
    return std::nullopt;
  }
  return joined;
}

TEST(OpenXChaChaHexInPieces, OpensWhatLibsodiumSealedAndRefusesAnyChangeBeforeDeciphering) {
  const SecureBytes key(RandomBytes(kKeySize));
  // 100 is no multiple of the 64-byte block, so a piece of that size cannot consist of whole
  // blocks.
  for (std::size_t piece : {std::size_t{64}, std::size_t{100}, kRealChunk}) {
    for (std::size_t size : {0u, 1u, 63u, 64u, 65u, 1000u, 3u * 65536u + 17u}) {
      const std::string plain = RandomBytes(size);
      const Sealed sealed = Seal(plain, "ad", key);
      EXPECT_TRUE(OpenInPieces(sealed, "ad", key, piece) == plain) << piece << " " << size;
      Sealed changed = sealed;
      // The remainder keeps the index inside the tag and lets it vary with the size: 63 changes
      // byte 15, 1000 byte 8.
      changed.tag[size % kTagSize] ^= 4;
      EXPECT_FALSE(OpenInPieces(changed, "ad", key, piece)) << piece << " " << size;
      // An empty text has no last byte to change, and size - 1 would wrap around.
      if (size == 0) continue;
      // Restores the good tag, so the refusal can only come from the changed text.
      changed = sealed;
      changed.text[size - 1] ^= 1;
      EXPECT_FALSE(OpenInPieces(changed, "ad", key, piece)) << piece << " " << size;
      EXPECT_FALSE(OpenInPieces(sealed, "ae", key, piece)) << piece << " " << size;
    }
  }
}

// Whatever the pieces, the digits are those of libsodium's one-shot sealing under that nonce.
TEST(XChaChaHexSealer, GivesTheDigitsOfTheOneShotSealWhateverThePieces) {
  const SecureBytes key(RandomBytes(kKeySize));
  const std::string nonce = RandomBytes(kNonceSize);
  for (std::size_t size : {0u, 1u, 63u, 64u, 65u, 65535u, 65536u, 65537u, 3u * 65536u + 17u}) {
    const std::string plain = RandomBytes(size);
    for (std::size_t ad_size : {0u, 17u}) {
      const std::string associated = RandomBytes(ad_size);
      // The one-shot call appends the tag to the text, so the buffer needs room for both.
      std::string reference(size + kTagSize, '\0');
      crypto_aead_xchacha20poly1305_ietf_encrypt(reinterpret_cast<unsigned char*>(reference.data()),
                                                 nullptr, Bytes(plain), size, Bytes(associated),
                                                 ad_size, nullptr, Bytes(nonce), key.data());
      // The sealer's digits start with the nonce and end with the tag, so an empty text still
      // gives 2 * (24 + 16) = 80 digits.
      const std::string expected = StrToHex(nonce + reference);
      // The first size hands over the whole text at once, 7 keeps falling inside cipher blocks,
      // and 40000 makes the second piece run across the 65536 mark.
      for (std::size_t piece : {std::size_t{1} << 30, std::size_t{7}, std::size_t{40000}}) {
        if (piece == 7 && size > 70000) continue;  // byte runs that short take long
        std::string digits;
        // The callback holds a reference to digits, which is declared first and so outlives the
        // sealer.
        XChaChaHexSealer sealer(Bytes(nonce), associated, key,
                                [&digits](std::string_view d) { digits += d; });
        // For an empty text Add is not called at all, and Finish alone must still complete the
        // seal.
        for (std::size_t at = 0; at < size; at += piece) {
          sealer.Add(std::string_view(plain).substr(at, piece));
        }
        // Counts the plain bytes added so far, without nonce or tag.
        EXPECT_EQ(sealer.Size(), size);
        // Has to come before the comparison, because the tag depends on the whole text and can
        // only be written at the end.
        sealer.Finish();
        EXPECT_EQ(digits, expected) << "size " << size << " ad " << ad_size << " piece " << piece;
      }
    }
  }
}

}  // namespace
}  // namespace vev::crypto
