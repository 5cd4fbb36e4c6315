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

class Opener {
 public:
  Opener(const unsigned char* nonce, const SecureBytes& key) {
    static_assert(kNonceSize == crypto_core_hchacha20_INPUTBYTES + 8);
    crypto_core_hchacha20(subkey_, nonce, key.data(), nullptr);
    std::memcpy(inner_nonce_ + 4, nonce + crypto_core_hchacha20_INPUTBYTES, 8);
    unsigned char block0[kBlockSize];
    crypto_stream_chacha20_ietf(block0, sizeof block0, inner_nonce_, subkey_);
    crypto_onetimeauth_poly1305_init(&mac_, block0);
    sodium_memzero(block0, sizeof block0);
  }
  ~Opener() {
    sodium_memzero(subkey_, sizeof subkey_);
    sodium_memzero(&mac_, sizeof mac_);
  }
  Opener(const Opener&) = delete;
  Opener& operator=(const Opener&) = delete;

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
  bool TagMatches(const unsigned char* tag) {
    unsigned char computed[kTagSize];
    crypto_onetimeauth_poly1305_final(&mac_, computed);
    const bool matches = crypto_verify_16(computed, tag) == 0;
    sodium_memzero(computed, sizeof computed);
    return matches;
  }

  // Bytes [from, to) of the text in place; from is a multiple of the block size.
  void Decipher(unsigned char* text, std::size_t from, std::size_t to) const {
    assert(from % kBlockSize == 0);
    const auto counter = static_cast<std::uint32_t>(1 + from / kBlockSize);
    crypto_stream_chacha20_ietf_xor_ic(text + from, text + from, to - from, inner_nonce_, counter,
                                       subkey_);
  }

 private:
  unsigned char subkey_[crypto_stream_chacha20_ietf_KEYBYTES];
  unsigned char inner_nonce_[crypto_stream_chacha20_ietf_NONCEBYTES] = {};
  crypto_onetimeauth_poly1305_state mac_;
};

// A second thread that deciphers chunks as soon as the calling thread has authenticated them.
// Chunks are claimed one at a time, so that the calling thread, once it has authenticated the
// whole text, takes a share of those still waiting.
class Follower {
 public:
  Follower(const Opener& opener, unsigned char* text, std::size_t size, std::size_t chunk)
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

  const Opener& opener_;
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
  Opener opener(nonce, key);
  opener.Authenticate(Bytes(associated), associated.size());
  opener.Pad(associated.size());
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
  opener.Pad(size);
  opener.AuthenticateLength(associated.size());
  opener.AuthenticateLength(size);
  if (opener.TagMatches(tag)) return true;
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
