#include "crypto/hex16.h"

#include "crypto/hex16_tables.h"

namespace vev::crypto {

std::string StrToHex(std::string_view s) {
  std::string hex(2 * s.size(), '\0');
  detail::EncodeHexPairs(reinterpret_cast<const std::uint8_t*>(s.data()), s.size(), hex.data());
  return hex;
}

std::string HexToStr(std::string_view h) {
  std::string bytes(h.size() / 2, '\0');
  detail::DecodeHexPairs(h.data(), bytes.size(), reinterpret_cast<std::uint8_t*>(bytes.data()));
  return bytes;
}

}  // namespace vev::crypto
