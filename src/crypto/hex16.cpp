#include "crypto/hex16.h"

#include <cassert>

#include "crypto/hex_loops.h"

namespace vev::crypto {

void StrToHex(std::string_view s, std::string& out) {
  assert(!detail::Overlaps(s, out));
  out.resize(2 * s.size());
  detail::EncodeHexPairs(detail::BytesOf(s), s.size(), detail::BytesOf(out));
}

std::string StrToHex(std::string_view s) {
  std::string hex;
  StrToHex(s, hex);
  return hex;
}

void HexToStr(std::string_view h, std::string& out) {
  assert(!detail::Overlaps(h, out));
  out.resize(h.size() / 2);
  detail::DecodeHexPairs(detail::BytesOf(h), out.size(), detail::BytesOf(out));
}

void WidenToHexInPlace(char* out, std::size_t count) {
  detail::EncodeHexPairsFromUpperHalf(reinterpret_cast<detail::Byte*>(out), count);
}

void HexToBytes(std::string_view h, char* out) {
  detail::DecodeHexPairs(detail::BytesOf(h), h.size() / 2, reinterpret_cast<detail::Byte*>(out));
}

std::string HexToStr(std::string_view h) {
  std::string bytes;
  HexToStr(h, bytes);
  return bytes;
}

}  // namespace vev::crypto
