/*
 * Checks the keyed byte cipher from its single round up to the hex calls built on it. One round is
 * compared with values worked out by hand, whole keys with rounds applied group by group, and the
 * hex calls with StrToHex and ScrambleText. ReferenceDecrypt gives the slow but plain answer that
 * the block-wise decryption must match for lengths around its block edges, for odd digits and for
 * characters that are no hex digits. Random inputs come from generators with fixed seeds, so a
 * failure repeats on the next run.
 */
#include "crypto/mseq.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <random>
#include <string>
#include <vector>

#include "crypto/hex16.h"

namespace vev::crypto {
namespace {

using namespace std::string_literals;

std::string RandomBytes(std::mt19937& rng, std::size_t n) {
  // Drawn as int, since the standard does not allow char as the type of a
  // uniform_int_distribution.
  std::uniform_int_distribution<int> byte(0, 255);
  std::string s(n, '\0');
  for (auto& c : s) c = static_cast<char>(byte(rng));
  return s;
}

// Deciphering done the plain way: decode all hex, then each round pass by pass.
std::string ReferenceDecrypt(std::string_view hex, std::string_view key) {
  std::string text = HexToStr(hex);
  DecodeWithKey(text, key);
  return text;
}

TEST(EncodeRound, MatchesAHandComputedRound) {
  // Forward: t2 = (10^01)+(20^02) = 33, t3 = (10^33)+(20^03) = 46.
  // Backward: t2 = (30^46)+(40^33) = E9, t1 = (30^E9)+(40^01) = 11A -> 1A.
  std::string t = "\x01\x02\x03";
  EncodeRound(t, 0x10, 0x20, 0x30, 0x40);
  EXPECT_EQ(t, "\x1A\xE9\x46");
  // Undone by hand, the backward pass goes first: t1 = (1A - (30^E9)) ^ 40 = 41 ^ 40 = 01 and t2 =
  // (E9 - (30^46)) ^ 40 = 73 ^ 40 = 33. Then the forward pass from its end: t3 = (46 - (10^33)) ^
  // 20 = 03 and t2 = (33 - (10^01)) ^ 20 = 02.
  DecodeRound(t, 0x10, 0x20, 0x30, 0x40);
  EXPECT_EQ(t, "\x01\x02\x03");
}

TEST(EncodeRound, LeavesTextsShorterThanThreeBytesAlone) {
  for (std::string t : {""s, "\x7F"s, "\x00\xFF"s}) {
    const std::string before = t;
    EncodeRound(t, 1, 2, 3, 4);
    EXPECT_EQ(t, before);
    DecodeRound(t, 1, 2, 3, 4);
    EXPECT_EQ(t, before);
  }
}

TEST(DecodeRound, UndoesEncodeRoundForAnyBytes) {
  std::mt19937 rng(1);
  // Starts at three bytes because shorter texts pass through a round unchanged and would prove
  // nothing.
  for (std::size_t n = 3; n < 70; ++n) {
    const std::string original = RandomBytes(rng, n);
    const std::string k = RandomBytes(rng, 4);
    std::string t = original;
    EncodeRound(t, k[0], k[1], k[2], k[3]);
    DecodeRound(t, k[0], k[1], k[2], k[3]);
    EXPECT_EQ(t, original) << n;
  }
}

TEST(EncodeWithKey, AppliesTheGroupsInKeyOrder) {
  // The second group holds a byte above 0x7F and a zero, so neither sign extension nor a
  // terminator may alter the key.
  const std::string key = "\x01\x02\x03\x04\xF5\x06\x00\x08"s;
  std::string expected = "several bytes";
  EncodeRound(expected, 0x01, 0x02, 0x03, 0x04);
  EncodeRound(expected, 0xF5, 0x06, 0x00, 0x08);
  std::string t = "several bytes";
  EncodeWithKey(t, key);
  EXPECT_EQ(t, expected);
}

TEST(EncodeWithKey, UsesOnlyWholeGroupsOfTheKey) {
  const std::string key8 = "\x00k3y\x00\x01\x02\x03"s;
  const std::string text = "\x00text with a zero"s;
  const std::string base = ScrambleText(text, key8, true);
  // Tails of one to three bytes make keys of 9 to 11 bytes, which still hold just two whole
  // groups.
  for (const std::string& tail : {"\x00"s, "ab"s, "xyz"s}) {
    EXPECT_EQ(ScrambleText(text, key8 + tail, true), base) << tail.size();
  }
  // Keys under four bytes hold no whole group, so no round runs and the text comes out as it went
  // in.
  for (const std::string& short_key : {""s, "\x00"s, "ab"s, "xyz"s}) {
    EXPECT_EQ(ScrambleText(text, short_key, true), text) << short_key.size();
    EXPECT_EQ(EncryptToHex(text, short_key), StrToHex(text)) << short_key.size();
  }
}

TEST(ScrambleText, ReturnsAChangedCopyAndKeepsItsArgument) {
  const std::string text = "a text to scramble";
  const std::string key = "8bytekey";
  const std::string scrambled = ScrambleText(text, key, true);
  EXPECT_EQ(text, "a text to scramble");
  EXPECT_NE(scrambled, text);
  // The last argument picks the direction: true enciphers, false deciphers.
  EXPECT_EQ(ScrambleText(scrambled, key, false), text);
  EXPECT_EQ(ScrambleText("", key, true), "");
}

TEST(Cipher, WritingIntoABufferReplacesItsContent) {
  const std::string key = "8bytekey";
  // Starts longer than any result here, so a leftover tail would show.
  std::string out(5000, 'x');
  EncryptToHex("a text", key, out);
  EXPECT_EQ(out, EncryptToHex("a text", key));
  DecryptFromHex(EncryptToHex("another text", key), key, out);
  EXPECT_EQ(out, "another text");
  // Empty input must still clear the buffer, which holds the previous text at this point.
  DecryptFromHex("", key, out);
  EXPECT_EQ(out, "");
}

// No round touches fewer than three bytes, so the key has no effect on such texts, in either
// direction.
TEST(EncryptToHex, StoresShortTextsAsPlainHex) {
  for (const std::string& key : {""s, "8bytekey"s, "\x00\x00\x00\x00\x00\x00\x00\x00"s}) {
    EXPECT_EQ(EncryptToHex("", key), "");
    EXPECT_EQ(EncryptToHex("\x00"s, key), "00");
    EXPECT_EQ(EncryptToHex("\xB0\xA1", key), "B0A1");
    EXPECT_EQ(DecryptFromHex("B0A1", key), "\xB0\xA1");
  }
}

TEST(EncryptToHex, KeepsItsArgumentAndWritesTwoUpperCaseDigitsPerByte) {
  const std::string text = "\xC4\xE3\xBA\xC3\x00 world"s;
  const std::string copy = text;
  const std::string hex = EncryptToHex(text, "\x00\x01\x02\x03\x04\x05\x06\x07"s);
  EXPECT_EQ(text, copy);
  EXPECT_EQ(hex.size(), 2 * text.size());
  EXPECT_EQ(hex.find_first_not_of("0123456789ABCDEF"), std::string::npos);
  // Without this the test would also pass if the text were only written as hex and never
  // enciphered.
  EXPECT_NE(hex, StrToHex(text));
}

TEST(DecryptFromHex, RoundTripsAnyTextUnderAnyKey) {
  std::mt19937 rng(2);
  const std::string texts[] = {"abc", "\x00\x00\x00"s, "\x00\xFF\x00"s,
                               "\xB0\xA1\xB0\xA1\x00 GBK"s};
  // The zero bytes show that a key is taken by its length, not up to a terminator; "k3y" is too
  // short for a group and leaves the text plain.
  const std::string keys[] = {"", "\x00\x00\x00\x00\x00\x00\x00\x00"s, "\x00k\x00y"s, "k3y"};
  for (const auto& text : texts) {
    for (const auto& key : keys) EXPECT_EQ(DecryptFromHex(EncryptToHex(text, key), key), text);
  }
  for (std::size_t n = 0; n < 300; n += 7) {
    const std::string text = RandomBytes(rng, n);
    // Steps of 7 taken modulo 13 run through every key size from 0 to 12: n = 7 gives 7, n = 14
    // gives 1.
    const std::string key = RandomBytes(rng, n % 13);
    const std::string hex = EncryptToHex(text, key);
    EXPECT_EQ(hex, StrToHex(ScrambleText(text, key, true))) << n;
    EXPECT_EQ(DecryptFromHex(hex, key), text) << n;
  }
}

// The fast sweep decodes hex and all rounds block by block; every length around the block
// edges and every key size must give what the plain rounds give, for any input characters.
TEST(DecryptFromHex, AgreesWithThePlainRoundsOnRandomInput) {
  std::mt19937 rng(3);
  std::vector<std::size_t> lengths;
  for (std::size_t n = 0; n <= 40; ++n) lengths.push_back(n);
  for (std::size_t edge : {4096u, 8192u, 3 * 4096u, 16384u, 2 * 16384u}) {
    // Adds lengths on both sides of each edge, so that the last block is a few bytes short,
    // exactly full or just begun.
    for (std::size_t d = 0; d <= 10; ++d) lengths.insert(lengths.end(), {edge - d, edge + d});
  }
  // Sizes 0 to 12 cover zero to three whole groups, each with every possible remainder.
  for (std::size_t key_size = 0; key_size <= 12; ++key_size) {
    for (std::size_t n : lengths) {
      const std::string key = RandomBytes(rng, key_size);
      // The odd size adds a last character without a partner, which decoding ignores.
      for (std::size_t hex_size : {2 * n, 2 * n + 1}) {
        // These are random bytes rather than hex digits, so the sweep must follow HexToStr's rule
        // for any character.
        const std::string hex = RandomBytes(rng, hex_size);
        ASSERT_EQ(DecryptFromHex(hex, key), ReferenceDecrypt(hex, key))
            << "hex " << hex_size << " key " << key_size;
      }
    }
  }
}

// From a megabyte the text is written around the caches.
TEST(DecryptFromHex, AgreesWithThePlainRoundsOnALargeText) {
  std::mt19937 rng(5);
  const std::string key = RandomBytes(rng, 8);
  const std::string hex = StrToHex(RandomBytes(rng, (std::size_t{1} << 20) + 37));
  // Starts far too short, so the call has to size the buffer itself.
  std::string out(7, '\0');
  DecryptFromHex(hex, key, out);
  EXPECT_EQ(out, ReferenceDecrypt(hex, key));
}

TEST(DecryptFromHex, AgreesWithThePlainRoundsUnderLongKeys) {
  std::mt19937 rng(4);
  // 35 bytes give 8 groups with three bytes unused, 36 give 9, and 100 give 25.
  for (std::size_t key_size : {32u, 35u, 36u, 40u, 100u}) {
    for (std::size_t n : {3u, 17u, 4095u, 4097u, 9000u}) {
      const std::string key = RandomBytes(rng, key_size);
      const std::string hex = StrToHex(RandomBytes(rng, n));
      EXPECT_EQ(DecryptFromHex(hex, key), ReferenceDecrypt(hex, key)) << key_size << " " << n;
    }
  }
}

TEST(DecryptFromHex, InPiecesGivesTheWholeTextInOrder) {
  std::mt19937 rng(6);
  for (std::size_t key_size : {0u, 8u, 36u}) {
    for (std::size_t n : {0u, 2u, 3u, 4096u, 8191u, 8192u, 8193u, 30000u}) {
      const std::string key = RandomBytes(rng, key_size);
      const std::string hex = EncryptToHex(RandomBytes(rng, n), key);
      std::string joined;
      std::size_t pieces = 0;
      std::size_t largest = 0;
      DecryptFromHexInPieces(hex, key, 8192, [&](std::string_view piece) {
        joined.append(piece);
        largest = std::max(largest, piece.size());
        ++pieces;
      });
      EXPECT_EQ(joined, DecryptFromHex(hex, key)) << key_size << " " << n;
      // A book's key is 8 bytes; other keys may give the whole text at once.
      if (key_size == 8) {
        // Rounds up: 8192 bytes make one piece, 8193 make two, 30000 make four, and an empty text
        // makes none, so the callback is not run at all.
        EXPECT_EQ(pieces, (n + 8191) / 8192) << n;
        EXPECT_LE(largest, 8192u);
      }
    }
  }
}

}  // namespace
}  // namespace vev::crypto
