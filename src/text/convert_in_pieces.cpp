#include "text/convert_in_pieces.h"

namespace vev::text {

std::optional<std::string> ConvertInPieces(
    std::string_view text, Conversion convert,
    const std::function<bool(std::size_t done, std::size_t total)>& go_on, std::size_t piece_size) {
  text = text.substr(0, text.find('\0'));
  std::string out;
  out.reserve(text.size() + text.size() / 8);
  std::size_t done = 0;
  do {
    if (!go_on(done, text.size())) return std::nullopt;
    // A piece ends after the first LF at or past piece_size (a CR LF stays together), or at the
    // end of the text.
    std::size_t end = text.find('\n', done + piece_size);
    end = end == std::string_view::npos ? text.size() : end + 1;
    const std::optional<std::string> piece = convert(text.substr(done, end - done));
    if (!piece) return std::nullopt;
    out += *piece;
    done = end;
  } while (done < text.size());
  return out;
}

}  // namespace vev::text
