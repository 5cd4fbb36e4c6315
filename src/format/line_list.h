#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vev::format {

using Lines = std::vector<std::string>;

// Splits at CR LF, lone CR and lone LF; the text ends at its first NUL; a final break adds no line.
Lines SplitLines(std::string_view bytes);
// Every line followed by CR LF, the last one included.
std::string JoinLines(const Lines& lines);

}  // namespace vev::format
