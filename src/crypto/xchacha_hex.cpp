// XChaCha20-Poly1305 (IETF) put together from libsodium's own primitives exactly as its one-shot
// decryption does: the subkey by HChaCha20 from the first 16 nonce bytes, ChaCha20-IETF under the
// last 8 with block 0 giving the Poly1305 key and blocks from 1 the keystream, and the tag over
// ad, pad, ciphertext, pad, and both lengths in 64 bits little-endian.
#include "crypto/xchacha_hex.h"

#include <sodium.h>

#include <algorithm>
#include <atomic>
#include <cassert>
#include <cstdint>
#include <cstring>
#include <optional>
#include <system_error>
#include <thread>

#include "crypto/hex_loops.h"
#include "crypto/sodium_box.h"

namespace vev::crypto {
namespace {

constexpr std::size_t kBlockSize = 64;
constexpr std::size_t kChunk = 64 << 10;
// Below this a second thread costs more than it saves, and the one-shot call of libsodium
// deciphers nothing before the tag has been checked.
constexpr std::size_t kMinChunked = 1 << 20;

const unsigned char* Bytes(std::string_view s) {
  return reinterpret_cast<const unsigned char*>(s.data());
}

class Keystream {
 public:
  Keystream(const unsigned char* nonce, const SecureBytes& key) {
    static_assert(kNonceSize == crypto_core_hchacha20_INPUTBYTES + 8);
    crypto_core_hchacha20(subkey_, nonce, key.data(), nullptr);
    std::memcpy(inner_nonce_ + 4, nonce + crypto_core_hchacha20_INPUTBYTES, 8);
    unsigned char block0[kBlockSize];
    crypto_stream_chacha20_ietf(block0, sizeof block0, inner_nonce_, subkey_);
    crypto_onetimeauth_poly1305_init(&mac_, block0);
    sodium_memzero(block0, sizeof block0);
  }
  ~Keystream() {
    sodium_memzero(subkey_, sizeof subkey_);
    sodium_memzero(&mac_, sizeof mac_);
  }
  Keystream(const Keystream&) = delete;
  Keystream& operator=(const Keystream&) = delete;

  void Authenticate(const unsigned char* bytes, std::size_t size) {
    crypto_onetimeauth_poly1305_update(&mac_, bytes, size);
  }
  void Pad(std::size_t size) {
    static const unsigned char kZeros[16] = {};
    crypto_onetimeauth_poly1305_update(&mac_, kZeros, (16 - size % 16) % 16);
  }
  void AuthenticateLength(std::uint64_t size) {
    unsigned char le[8];
    for (int i = 0; i < 8; ++i) le[i] = static_cast<unsigned char>(size >> (8 * i));
    crypto_onetimeauth_poly1305_update(&mac_, le, sizeof le);
  }
  // After the text: the padding and both lengths, then the tag.
  void FinishTag(std::size_t associated_size, std::size_t text_size, unsigned char* tag) {
    Pad(text_size);
    AuthenticateLength(associated_size);
    AuthenticateLength(text_size);
    crypto_onetimeauth_poly1305_final(&mac_, tag);
  }
  bool TagMatches(std::size_t associated_size, std::size_t text_size, const unsigned char* tag) {
    unsigned char computed[kTagSize];
    FinishTag(associated_size, text_size, computed);
    const bool matches = crypto_verify_16(computed, tag) == 0;
    sodium_memzero(computed, sizeof computed);
    return matches;
  }

  // Bytes [from, to) of the text in place, either way; from is a multiple of the block size.
  void Decipher(unsigned char* text, std::size_t from, std::size_t to) const {
    assert(from % kBlockSize == 0);
    const auto counter = static_cast<std::uint32_t>(1 + from / kBlockSize);
    crypto_stream_chacha20_ietf_xor_ic(text + from, text + from, to - from, inner_nonce_, counter,
                                       subkey_);
  }
  // The count bytes at text, which stand at offset at of the whole text (a multiple of the
  // block size).
  void DecipherAt(unsigned char* text, std::size_t count, std::size_t at) const {
    assert(at % kBlockSize == 0);
    const auto counter = static_cast<std::uint32_t>(1 + at / kBlockSize);
    crypto_stream_chacha20_ietf_xor_ic(text, text, count, inner_nonce_, counter, subkey_);
  }

 private:
  unsigned char subkey_[crypto_stream_chacha20_ietf_KEYBYTES];
  unsigned char inner_nonce_[crypto_stream_chacha20_ietf_NONCEBYTES] = {};
  crypto_onetimeauth_poly1305_state mac_;
};

void StartWith(Keystream& stream, std::string_view associated) {
  stream.Authenticate(Bytes(associated), associated.size());
  stream.Pad(associated.size());
}

// A second thread that deciphers chunks as soon as the calling thread has authenticated them.
// Chunks are claimed one at a time, so that the calling thread, once it has authenticated the
// whole text, takes a share of those still waiting.
class Follower {
 public:
  Follower(const Keystream& opener, unsigned char* text, std::size_t size, std::size_t chunk)
      : opener_(opener), text_(text), size_(size), chunk_(chunk) {
    try {
      thread_ = std::jthread([this] { DecipherClaimedChunks(); });
    } catch (const std::system_error&) {
      // No thread to be had: the caller deciphers each chunk itself.
    }
  }
  bool Running() const { return thread_.joinable(); }
  // Bytes [0, to) are authenticated and may be deciphered.
  void Release(std::size_t to) {
    ready_.store(to, std::memory_order_release);
    ready_.notify_one();
  }
  // Called when the whole text is authenticated.
  void Finish() {
    DecipherClaimedChunks();
    thread_.join();
  }

 private:
  void DecipherClaimedChunks() {
    for (;;) {
      const std::size_t from = chunk_ * next_.fetch_add(1, std::memory_order_relaxed);
      if (from >= size_) return;
      const std::size_t to = std::min(size_, from + chunk_);
      for (std::size_t ready = ready_.load(std::memory_order_acquire); ready < to;
           ready = ready_.load(std::memory_order_acquire)) {
        ready_.wait(ready, std::memory_order_acquire);
      }
      opener_.Decipher(text_, from, to);
    }
  }

  const Keystream& opener_;
  unsigned char* const text_;
  const std::size_t size_;
  const std::size_t chunk_;
  std::atomic<std::size_t> ready_{0};
  std::atomic<std::size_t> next_{0};
  std::jthread thread_;
};

}  // namespace

namespace detail {

bool OpenXChaChaHexInChunks(const unsigned char* nonce, std::string_view hex, char* out,
                            const unsigned char* tag, std::string_view associated,
                            const SecureBytes& key, ChunkPlan plan) {
  assert(key.size() == kKeySize && plan.chunk > 0 && plan.chunk % kBlockSize == 0);
  const std::size_t size = hex.size() / 2;
  assert(size / kBlockSize < UINT32_MAX);
  auto* text = reinterpret_cast<unsigned char*>(out);
  Keystream opener(nonce, key);
  StartWith(opener, associated);
  std::optional<Follower> follower;
  if (plan.second_thread && size > plan.chunk) follower.emplace(opener, text, size, plan.chunk);
  const bool threaded = follower && follower->Running();
  for (std::size_t from = 0; from < size; from += plan.chunk) {
    const std::size_t to = std::min(size, from + plan.chunk);
    DecodeHexPairs(Bytes(hex) + 2 * from, to - from, text + from);
    opener.Authenticate(text + from, to - from);
    if (threaded) {
      follower->Release(to);
    } else {
      opener.Decipher(text, from, to);
    }
  }
  if (threaded) follower->Finish();
  if (opener.TagMatches(associated.size(), size, tag)) return true;
  sodium_memzero(text, size);
  return false;
}

}  // namespace detail

bool OpenXChaChaHex(const unsigned char* nonce, std::string_view hex, char* out,
                    const unsigned char* tag, std::string_view associated, const SecureBytes& key) {
  const std::size_t size = hex.size() / 2;
  if (size < kMinChunked) {
    detail::DecodeHexPairs(Bytes(hex), size, reinterpret_cast<unsigned char*>(out));
    return OpenXChaChaInPlace(nonce, out, size, tag, associated, key);
  }
  const bool two_cores = std::thread::hardware_concurrency() > 1;
  return detail::OpenXChaChaHexInChunks(nonce, hex, out, tag, associated, key,
                                        {.chunk = kChunk, .second_thread = two_cores});
}

}  // namespace vev::crypto

namespace vev::crypto {

bool OpenXChaChaHexInPieces(const unsigned char* nonce, std::string_view hex,
                            const unsigned char* tag, std::string_view associated,
                            const SecureBytes& key, std::size_t piece, const PlainSink& sink) {
  assert(key.size() == kKeySize);
  const std::size_t size = hex.size() / 2;
  assert(size / kBlockSize < UINT32_MAX);
  piece = std::max(kBlockSize, piece / kBlockSize * kBlockSize);
  std::string buffer(std::min(size, piece), '\0');
  auto* text = reinterpret_cast<unsigned char*>(buffer.data());
  Keystream stream(nonce, key);
  StartWith(stream, associated);
  // First the tag, over the ciphertext alone: nothing is deciphered before it verifies.
  for (std::size_t from = 0; from < size; from += piece) {
    const std::size_t count = std::min(size - from, piece);
    detail::DecodeHexPairs(Bytes(hex) + 2 * from, count, text);
    stream.Authenticate(text, count);
  }
  bool opened = stream.TagMatches(associated.size(), size, tag);
  for (std::size_t from = 0; opened && from < size; from += piece) {
    const std::size_t count = std::min(size - from, piece);
    detail::DecodeHexPairs(Bytes(hex) + 2 * from, count, text);
    // Deciphered at offset 0 of the buffer, but with the keystream of its place in the text.
    stream.DecipherAt(text, count, from);
    sink(std::string_view(buffer.data(), count));
  }
  sodium_memzero(buffer.data(), buffer.size());
  return opened;
}

struct XChaChaHexSealer::State {
  State(const unsigned char* nonce, const SecureBytes& key) : stream(nonce, key) {}
  Keystream stream;
};

XChaChaHexSealer::XChaChaHexSealer(const unsigned char* nonce, std::string_view associated,
                                   const SecureBytes& key, DigitSink out)
    : state_(std::make_unique<State>(nonce, key)),
      associated_size_(associated.size()),
      out_(std::move(out)) {
  assert(key.size() == kKeySize);
  StartWith(state_->stream, associated);
  pending_.reserve(kChunk);
  digits_.resize(2 * kChunk);
  Emit(nonce, kNonceSize);
}

XChaChaHexSealer::~XChaChaHexSealer() {
  sodium_memzero(pending_.data(), pending_.size());
}

void XChaChaHexSealer::Emit(const unsigned char* bytes, std::size_t count) {
  detail::EncodeHexPairs(bytes, count, reinterpret_cast<unsigned char*>(digits_.data()));
  out_(std::string_view(digits_.data(), 2 * count));
}

void XChaChaHexSealer::Add(std::string_view plain) {
  while (!plain.empty()) {
    const std::size_t take = std::min(plain.size(), kChunk - pending_.size());
    pending_.append(plain.data(), take);
    plain.remove_prefix(take);
    if (pending_.size() == kChunk) Flush();
  }
}

void XChaChaHexSealer::Flush() {
  auto* text = reinterpret_cast<unsigned char*>(pending_.data());
  state_->stream.DecipherAt(text, pending_.size(), sealed_);
  state_->stream.Authenticate(text, pending_.size());
  Emit(text, pending_.size());
  sealed_ += pending_.size();
  sodium_memzero(pending_.data(), pending_.size());
  pending_.clear();
}

void XChaChaHexSealer::Finish() {
  if (!pending_.empty()) Flush();
  unsigned char tag[kTagSize];
  state_->stream.FinishTag(associated_size_, sealed_, tag);
  Emit(tag, kTagSize);
}

}  // namespace vev::crypto
