#pragma once

#include <cstddef>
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
