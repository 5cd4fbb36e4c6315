#include "text/convert_in_pieces.h"

#include <future>

namespace vev::text {
namespace {

// Where the piece that starts at from ends: after the first LF at or past piece_size (a CR LF
// stays together), or at the end of the text.
std::size_t PieceEnd(std::string_view text, std::size_t from, std::size_t piece_size) {
  if (from >= text.size()) return text.size();
  const std::size_t lf = text.find('\n', from + piece_size);
  return lf == std::string_view::npos ? text.size() : lf + 1;
}

}  // namespace

std::optional<std::string> ConvertInPieces(
    std::string_view text, Conversion convert,
    const std::function<bool(std::size_t done, std::size_t total)>& go_on, std::size_t piece_size) {
  text = text.substr(0, text.find('\0'));
  std::string out;
  out.reserve(text.size() + text.size() / 8);
  std::size_t done = 0;
  do {
    if (!go_on(done, text.size())) return std::nullopt;
    // Two pieces at once, the second on another core.
    const std::size_t middle = PieceEnd(text, done, piece_size);
    const std::size_t end = PieceEnd(text, middle, piece_size);
    std::future<std::optional<std::string>> second;
    if (end > middle)
      second = std::async(std::launch::async, convert, text.substr(middle, end - middle));
    const std::optional<std::string> first = convert(text.substr(done, middle - done));
    if (second.valid()) {
      const std::optional<std::string> next = second.get();
      if (!first || !next) return std::nullopt;
      out += *first;
      out += *next;
    } else {
      if (!first) return std::nullopt;
      out += *first;
    }
    done = end;
  } while (done < text.size());
  return out;
}

}  // namespace vev::text
