#pragma once

// Lookup tables and raw loops of the hexadecimal codec, shared by hex16.cpp and the fused
// deciphering sweep in mseq.cpp. Not part of the public interface.

#include <array>
#include <cstddef>
#include <cstdint>

namespace vev::crypto::detail {

// Value of a digit character: '0'..'9' count c - 48, every other byte c - 55 (mod 256), so
// lower-case and out-of-range characters decode to a defined byte instead of being rejected.
inline constexpr std::array<std::uint8_t, 256> kHexDigitValue = [] {
  std::array<std::uint8_t, 256> table{};
  for (int c = 0; c < 256; ++c) {
    table[c] = static_cast<std::uint8_t>(c >= '0' && c <= '9' ? c - 48 : c - 55);
  }
  return table;
}();

// The two upper-case digits of every byte, high digit first.
inline constexpr std::array<std::array<char, 2>, 256> kHexPairs = [] {
  constexpr char kDigits[] = "0123456789ABCDEF";
  std::array<std::array<char, 2>, 256> table{};
  for (int b = 0; b < 256; ++b) table[b] = {kDigits[b >> 4], kDigits[b & 15]};
  return table;
}();

// Writes 2 * count characters.
inline void EncodeHexPairs(const std::uint8_t* in, std::size_t count, char* out) {
  for (std::size_t i = 0; i < count; ++i) {
    const auto& pair = kHexPairs[in[i]];
    out[2 * i] = pair[0];
    out[2 * i + 1] = pair[1];
  }
}

// Reads 2 * count characters.
inline void DecodeHexPairs(const char* in, std::size_t count, std::uint8_t* out) {
  const auto* chars = reinterpret_cast<const std::uint8_t*>(in);
  for (std::size_t i = 0; i < count; ++i) {
    out[i] = static_cast<std::uint8_t>((kHexDigitValue[chars[2 * i]] << 4) +
                                       kHexDigitValue[chars[2 * i + 1]]);
  }
}

}  // namespace vev::crypto::detail
