#include "format/line_list.h"

#include <algorithm>
#include <cstring>

namespace vev::format {
namespace {

// Position of the next c in [from, end), or end.
const char* Find(const char* from, const char* end, char c) {
  const void* hit = std::memchr(from, c, static_cast<std::size_t>(end - from));
  return hit ? static_cast<const char*>(hit) : end;
}

}  // namespace

Lines SplitLines(std::string_view bytes) {
  if (bytes.empty()) return {};
  const char* begin = bytes.data();
  const char* end = Find(begin, begin + bytes.size(), '\0');

  // Counting first keeps the vector from growing by doubling, which for short lines would
  // cost more memory than the text itself.
  Lines lines;
  auto lf_count = static_cast<std::size_t>(std::count(begin, end, '\n'));
  lines.reserve(lf_count > 0 ? lf_count + 1
                             : static_cast<std::size_t>(std::count(begin, end, '\r')) + 1);

  // The next CR and the next LF are each looked up once and kept until passed, so a file
  // with only one kind of break is still scanned in linear time.
  const char* next_cr = Find(begin, end, '\r');
  const char* next_lf = Find(begin, end, '\n');
  const char* pos = begin;
  while (pos < end) {
    if (next_cr < pos) next_cr = Find(pos, end, '\r');
    if (next_lf < pos) next_lf = Find(pos, end, '\n');
    const char* brk = std::min(next_cr, next_lf);
    lines.emplace_back(pos, brk);
    if (brk == end) break;
    pos = brk + 1;
    if (*brk == '\r' && pos < end && *pos == '\n') ++pos;
  }
  return lines;
}

std::string JoinLines(const Lines& lines) {
  std::size_t size = 0;
  for (const std::string& line : lines) size += line.size() + 2;
  std::string out;
  out.resize(size);
  char* dst = out.data();
  for (const std::string& line : lines) {
    std::memcpy(dst, line.data(), line.size());
    dst += line.size();
    *dst++ = '\r';
    *dst++ = '\n';
  }
  return out;
}

}  // namespace vev::format
