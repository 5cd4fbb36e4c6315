#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace vev::text {

using Conversion = std::optional<std::string> (*)(std::string_view);

// Converts text piece by piece, each piece ending after a line break, so that long work can tell
// how far it has come and stop early; two pieces at a time, the second on another core. No
// conversion of ours looks across a line break, except that a line showing neither simplified-only
// nor traditional-only characters follows the text it is in, so the result equals convert(text) but
// where such a line lies in a piece of the other script than the text as a whole. go_on(done,
// total) runs before each piece; when it says false the result is nothing, as it is when a piece
// fails. The text ends at its first NUL.
std::optional<std::string> ConvertInPieces(
    std::string_view text, Conversion convert,
    const std::function<bool(std::size_t done, std::size_t total)>& go_on,
    std::size_t piece_size = std::size_t{1} << 18);

}  // namespace vev::text
