#pragma once

#include <cstddef>
#include <string_view>

namespace vev::text {

// One character of BIG5 (code page 950, as iconv reads it) at the start of a text: its code point
// and its length in bytes, or a length of 0 where no character begins (a stray or cut lead byte,
// a pair the code page leaves empty). An ASCII byte is itself.
struct Big5Char {
  char32_t code_point = 0;
  std::size_t length = 0;
};
[[nodiscard]] Big5Char Big5CharAt(std::string_view bytes, std::size_t pos);

}  // namespace vev::text
