#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace vev::text {

// Which script a Chinese character belongs to, by OpenCC's character tables.
enum class Script : unsigned char {
  kShared,       // written alike in both, or not Chinese
  kSimplified,   // only simplified text has it: none of its traditional forms is itself
  kTraditional,  // only traditional text has it: none of its simplified forms is itself
};

// Without OpenCC's tables every character is kShared.
[[nodiscard]] Script ScriptOf(char32_t code_point);

// UTF-8 text converted from simplified to traditional characters by `convert`, leaving alone
// what is already written in traditional characters. Converting traditional text would turn it
// into other words, since the phrase tables read it as simplified: 說明了 into 說明瞭, 裡面包含
// into 裡麵包含. A line is converted when it has more simplified-only than traditional-only
// characters and kept when it has fewer; a line with both is taken run of ideographs by run the
// same way, and in the runs it keeps each simplified-only character is converted alone (邓頭髮
// becomes 鄧頭髮). A tie (a line with neither, say 才有用) follows the text as a whole, and a
// text with neither is converted. `convert` gets whole lines, parts of one or single characters
// and must keep line breaks.
std::string ConvertSimplifiedParts(std::string_view utf8,
                                   const std::function<std::string(std::string_view)>& convert);

// How many simplified-only and traditional-only characters a text holds; a text cut into pieces
// holds the sum of its pieces'.
struct ScriptBalance {
  std::size_t simplified = 0;
  std::size_t traditional = 0;
  // Whether a line showing neither script is converted in a text of this balance.
  bool TiesConvert() const { return simplified >= traditional; }
  ScriptBalance& operator+=(const ScriptBalance& other) {
    simplified += other.simplified;
    traditional += other.traditional;
    return *this;
  }
};
[[nodiscard]] ScriptBalance ScriptBalanceOf(std::string_view utf8);

// The same for a piece of whole lines of a larger text, whose balance decides the ties: the
// pieces of a text cut at line breaks, converted apart and put together, give what converting it
// whole gives.
std::string ConvertSimplifiedParts(std::string_view utf8,
                                   const std::function<std::string(std::string_view)>& convert,
                                   bool ties_convert);

}  // namespace vev::text
