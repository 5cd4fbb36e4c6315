#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "crypto/secure_bytes.h"

namespace vev::crypto {

// Opens an XChaCha20-Poly1305 (IETF) ciphertext given as hexadecimal digits (2 * size of them,
// decoded as HexToBytes does) straight into out (size bytes): the same result as decoding the
// digits and OpenXChaChaInPlace. Large texts go in chunks that are decoded and authenticated on
// this thread while a second thread deciphers the chunks already authenticated; the tag is
// checked at the end and out is zeroed when it fails, so no plain text is left unauthenticated.
[[nodiscard]] bool OpenXChaChaHex(const unsigned char* nonce, std::string_view hex, char* out,
                                  const unsigned char* tag, std::string_view associated,
                                  const SecureBytes& key);

using PlainSink = std::function<void(std::string_view piece)>;

// Opens the same in two passes over the digits, holding at most piece bytes (rounded to whole
// blocks of 64) of the text at a time: the tag is checked first, over the ciphertext alone, and
// only a text that verifies is deciphered and handed to sink in order. False, sink not called,
// when it does not verify. The pieces are wiped afterwards.
[[nodiscard]] bool OpenXChaChaHexInPieces(const unsigned char* nonce, std::string_view hex,
                                          const unsigned char* tag, std::string_view associated,
                                          const SecureBytes& key, std::size_t piece,
                                          const PlainSink& sink);

// Seals a text handed over in pieces as SealXChaCha does under the given nonce, and hands its
// stored form as upper-case hexadecimal digits (nonce, ciphertext, tag) to out in pieces, so
// that a large text is never held whole, nor its result.
class XChaChaHexSealer {
 public:
  using DigitSink = std::function<void(std::string_view digits)>;
  XChaChaHexSealer(const unsigned char* nonce, std::string_view associated, const SecureBytes& key,
                   DigitSink out);
  ~XChaChaHexSealer();
  XChaChaHexSealer(const XChaChaHexSealer&) = delete;
  XChaChaHexSealer& operator=(const XChaChaHexSealer&) = delete;

  void Add(std::string_view plain);
  // Bytes of text taken so far.
  std::uint64_t Size() const { return sealed_ + pending_.size(); }
  // The rest of the ciphertext and the tag; nothing may be added afterwards.
  void Finish();

 private:
  struct State;
  void Flush();
  void Emit(const unsigned char* bytes, std::size_t count);

  std::unique_ptr<State> state_;
  std::size_t associated_size_;
  DigitSink out_;
  std::string pending_;  // plain text not yet sealed, less than one chunk
  std::string digits_;
  std::uint64_t sealed_ = 0;
};

namespace detail {

// How a text is opened in chunks: chunk bytes at a time (a multiple of 64), deciphered on a
// second thread or on this one.
struct ChunkPlan {
  std::size_t chunk = 0;
  bool second_thread = false;
};

[[nodiscard]] bool OpenXChaChaHexInChunks(const unsigned char* nonce, std::string_view hex,
                                          char* out, const unsigned char* tag,
                                          std::string_view associated, const SecureBytes& key,
                                          ChunkPlan plan);

}  // namespace detail
}  // namespace vev::crypto
