#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace vev::text {

// The text cut into pieces of at least piece_size bytes that each end after a line feed (a CR LF
// stays whole), all but the last as short as that allows. Conversions that never look across
// a line break convert the pieces apart as they convert the whole. An empty text has no piece.
[[nodiscard]] std::vector<std::string_view> PiecesAtLineBreaks(std::string_view text,
                                                               std::size_t piece_size);

}  // namespace vev::text
