#include "text/line_cleanup.h"

#include <cstddef>
#include <cstring>

namespace vev::text {
namespace {

constexpr char kCr = '\r';
constexpr char kLf = '\n';
constexpr unsigned char kFullWidthByte = 0xA1;

bool IsLeadByte(unsigned char b) {
  return b >= 0x81 && b <= 0xFE;
}

// Length in bytes of the GBK character that starts at `pos`; a lead byte at the very end stands
// alone.
std::size_t CharLength(std::string_view s, std::size_t pos) {
  return IsLeadByte(static_cast<unsigned char>(s[pos])) && pos + 1 < s.size() ? 2 : 1;
}

bool IsFullWidthSpace(std::string_view s, std::size_t pos, std::size_t len) {
  return len == 2 && static_cast<unsigned char>(s[pos]) == kFullWidthByte &&
         static_cast<unsigned char>(s[pos + 1]) == kFullWidthByte;
}

bool IsTrimmable(std::string_view s, std::size_t pos, std::size_t len) {
  return (len == 1 && static_cast<unsigned char>(s[pos]) <= 0x20) || IsFullWidthSpace(s, pos, len);
}

bool IsSpace(std::string_view s, std::size_t pos, std::size_t len) {
  return (len == 1 && s[pos] == ' ') || IsFullWidthSpace(s, pos, len);
}

bool IsBlank(std::string_view line) {
  for (std::size_t pos = 0; pos < line.size();) {
    const std::size_t len = CharLength(line, pos);
    if (!IsSpace(line, pos, len)) return false;
    pos += len;
  }
  return true;
}

std::string_view UpToFirstNul(std::string_view text) {
  const void* nul = std::memchr(text.data(), '\0', text.size());
  if (nul == nullptr) return text;
  return text.substr(0, static_cast<std::size_t>(static_cast<const char*>(nul) - text.data()));
}

// Calls `on_line` for each line of the text: lines end at CR LF, a lone CR or a lone LF, a final
// line break adds no empty line, and the text ends at its first NUL.
template <typename OnLine>
void ForEachLine(std::string_view text, OnLine on_line) {
  text = UpToFirstNul(text);
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find_first_of("\r\n", start);
    if (end == std::string_view::npos) {
      on_line(text.substr(start));
      return;
    }
    on_line(text.substr(start, end - start));
    start = end + 1;
    if (text[end] == kCr && start < text.size() && text[start] == kLf) ++start;
  }
}

void AppendLine(std::string& out, std::string_view line) {
  out.append(line);
  out.push_back(kCr);
  out.push_back(kLf);
}

// Room for the text and some lone breaks that become CR LF; the string grows past it if needed.
std::string ReserveFor(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 8 + 2);
  return out;
}

// The trimmed part of a line, as a view into it.
std::string_view TrimmedView(std::string_view line) {
  std::size_t pos = 0;
  while (pos < line.size()) {
    const std::size_t len = CharLength(line, pos);
    if (!IsTrimmable(line, pos, len)) break;
    pos += len;
  }
  const std::size_t begin = pos;
  std::size_t end = begin;
  // Reading forward keeps character boundaries right, so B0 A1 A1 never ends in a full-width space.
  while (pos < line.size()) {
    const std::size_t len = CharLength(line, pos);
    pos += len;
    if (!IsTrimmable(line, pos - len, len)) end = pos;
  }
  return line.substr(begin, end - begin);
}

// Copies the runs between spaces, so a text without spaces costs one append.
void AppendWithoutSpaces(std::string& out, std::string_view text) {
  std::size_t run = 0;
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t len = CharLength(text, pos);
    if (IsSpace(text, pos, len)) {
      out.append(text.substr(run, pos - run));
      run = pos + len;
    }
    pos += len;
  }
  out.append(text.substr(run));
}

}  // namespace

std::string TrimLineSpaces(std::string_view line) {
  return std::string(TrimmedView(line));
}

std::string StripSpaces(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  AppendWithoutSpaces(out, text);
  return out;
}

std::string MergeBlankLines(std::string_view text) {
  std::string out = ReserveFor(text);
  bool first = true;
  bool last_kept_blank = false;
  ForEachLine(text, [&](std::string_view line) {
    const bool blank = IsBlank(line);
    if (!first && blank && last_kept_blank) return;
    first = false;
    last_kept_blank = blank;
    AppendLine(out, line);
  });
  return out;
}

std::string DeleteBlankLines(std::string_view text) {
  std::string out = ReserveFor(text);
  ForEachLine(text, [&](std::string_view line) {
    if (!IsBlank(line)) AppendLine(out, line);
  });
  return out;
}

std::string TrimAllLines(std::string_view text) {
  std::string out = ReserveFor(text);
  ForEachLine(text, [&](std::string_view line) { AppendLine(out, TrimmedView(line)); });
  return out;
}

std::string DeleteAllSpaces(std::string_view text) {
  std::string out = ReserveFor(text);
  ForEachLine(text, [&](std::string_view line) {
    AppendWithoutSpaces(out, line);
    AppendLine(out, {});
  });
  return out;
}

}  // namespace vev::text
