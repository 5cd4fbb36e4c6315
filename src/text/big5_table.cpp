/*
 * Looks up characters in two tables that a single iconv pass fills on the first non-ASCII byte.
 * Big5CharAt tries the byte pair first, then the single byte, and otherwise returns length 0, so a
 * caller stepping by length must handle that case itself.
 */
#include "text/big5_table.h"

#include <iconv.h>

#include <array>

namespace vev::text {
namespace {

// Above the last Unicode code point, 0x10FFFF, so it cannot clash with a real entry.
constexpr char32_t kEmpty = 0xFFFFFFFF;

// Code page 950 read once, at first use, from iconv: a code point for each byte above 0x7F and
// each pair of a lead byte and any byte after it.
class Big5Table {
 public:
  Big5Table() {
    single_.fill(kEmpty);
    pairs_.fill(kEmpty);
    const iconv_t cd = iconv_open("UTF-32LE", "CP950");
    // Both tables then stay empty, and every byte from 0x80 up yields length 0.
    if (cd == reinterpret_cast<iconv_t>(-1)) return;
    for (int lead = 0x80; lead <= 0xFF; ++lead) {
      const char one[] = {static_cast<char>(lead)};
      single_[lead - 0x80] = Read(cd, one, 1);
      for (int trail = 0x40; trail <= 0xFF; ++trail) {
        const char two[] = {static_cast<char>(lead), static_cast<char>(trail)};
        pairs_[Index(lead, trail)] = Read(cd, two, 2);
      }
    }
    iconv_close(cd);
  }

  char32_t Single(unsigned char c) const { return single_[c - 0x80]; }
  char32_t Pair(unsigned char lead, unsigned char trail) const {
    // Index would land in another lead byte's row, or before the array, for a trail below 0x40.
    return trail < 0x40 ? kEmpty : pairs_[Index(lead, trail)];
  }

 private:
  static std::size_t Index(int lead, int trail) {
    return static_cast<std::size_t>((lead - 0x80) * 0xC0 + (trail - 0x40));
  }

  // The one character `n` bytes make, or kEmpty.
  static char32_t Read(iconv_t cd, const char* bytes, std::size_t n) {
    // Resets the conversion state, so that one failed sequence does not affect the next.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char* in = const_cast<char*>(bytes);
    std::size_t in_left = n;
    char out[8];
    char* out_ptr = out;
    std::size_t out_left = sizeof(out);
    // The buffer has room for two code points: if two bytes convert to two characters, out_left is
    // 0 rather than 4 and the pair is refused.
    if (iconv(cd, &in, &in_left, &out_ptr, &out_left) == static_cast<std::size_t>(-1) ||
        in_left != 0 || out_left != 4) {
      return kEmpty;
    }
    char32_t cp = 0;
    for (int i = 3; i >= 0; --i) cp = cp << 8 | static_cast<unsigned char>(out[i]);
    return cp;
  }

  std::array<char32_t, 0x80> single_;
  std::array<char32_t, 0x80 * 0xC0> pairs_;
};

const Big5Table& Table() {
  static const Big5Table table;
  return table;
}

}  // namespace

Big5Char Big5CharAt(std::string_view bytes, std::size_t pos) {
  const auto c = static_cast<unsigned char>(bytes[pos]);
  if (c < 0x80) return {c, 1};
  const Big5Table& table = Table();
  if (pos + 1 < bytes.size()) {
    const char32_t pair = table.Pair(c, static_cast<unsigned char>(bytes[pos + 1]));
    if (pair != kEmpty) return {pair, 2};
  }
  const char32_t single = table.Single(c);
  if (single != kEmpty) return {single, 1};
  return {};
}

}  // namespace vev::text
