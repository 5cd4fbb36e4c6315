#pragma once

#include <cstddef>
#include <cstdint>

// How the GB18030 tables are laid out; shared by the codec, the generator that writes the tables
// and the test that checks them.
namespace vev::text::gb18030 {

// GB18030 byte sequences packed big-endian into one number: two-byte ones are below 0x10000.
using Packed = std::uint32_t;

inline constexpr char32_t kNone = 0xFFFFFFFF;
inline constexpr int kTrailCount = 0xFE - 0x40 + 1;    // second byte of a two-byte sequence
inline constexpr int kFourPerLead = 10 * 126 * 10;     // four-byte sequences of one lead byte
inline constexpr int kFourBmpLeads = 0x84 - 0x81 + 1;  // leads of the BMP part, the rest linear
inline constexpr std::size_t kTwoByteCount = 126 * kTrailCount;
inline constexpr std::size_t kFourBmpCount = kFourBmpLeads * kFourPerLead;
inline constexpr std::size_t kBmpCount = 0x10000;

// A supplementary-plane character that a two-byte or BMP-range four-byte sequence stands for.
struct SupplementaryEntry {
  char32_t cp;
  Packed packed;
};

inline Packed PackFour(int index) {
  const Packed d = 0x30 + index % 10;
  index /= 10;
  const Packed c = 0x81 + index % 126;
  index /= 126;
  const Packed b = 0x30 + index % 10;
  const Packed a = 0x81 + index / 10;
  return a << 24 | b << 16 | c << 8 | d;
}

}  // namespace vev::text::gb18030
