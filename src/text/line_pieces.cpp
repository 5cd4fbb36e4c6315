/*
 * Cuts the text from the front, one view per piece, without copying it.
 */
#include "text/line_pieces.h"

#include <cassert>

namespace vev::text {

std::vector<std::string_view> PiecesAtLineBreaks(std::string_view text, std::size_t piece_size) {
  assert(piece_size > 0);
  std::vector<std::string_view> pieces;
  while (!text.empty()) {
    // With piece_size 4, "ab\ncd\nef" is searched from index 3, giving "ab\ncd\n" and then "ef".
    const std::size_t lf = piece_size <= text.size() ? text.find('\n', piece_size - 1) : text.npos;
    const std::size_t end = lf == text.npos ? text.size() : lf + 1;
    pieces.push_back(text.substr(0, end));
    text.remove_prefix(end);
  }
  return pieces;
}

}  // namespace vev::text
