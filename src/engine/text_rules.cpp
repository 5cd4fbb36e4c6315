/*
 * Pure functions on byte strings, without shared state. Those that return a view point into the
 * caller's text, which must outlive the result.
 */
#include "engine/text_rules.h"

#include <algorithm>

#include "text/gb_codec.h"

namespace vev::engine {
namespace {

constexpr bool IsLow(char c) {
  // Without the cast, a signed char would make GBK bytes from 0x80 up negative and count them as
  // low.
  return static_cast<unsigned char>(c) <= 0x20;
}
constexpr bool IsLead(unsigned char c) {
  return c >= 0x81 && c <= 0xFE;
}
constexpr bool IsDigit(unsigned char c) {
  return c >= 0x30 && c <= 0x39;
}

}  // namespace

std::string_view TrimLowBytes(std::string_view s) {
  while (!s.empty() && IsLow(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsLow(s.back())) s.remove_suffix(1);
  return s;
}

std::string_view CutAtCharBoundary(std::string_view s, std::size_t max_bytes) {
  if (s.size() <= max_bytes) return s;
  std::size_t end = 0;
  while (end < s.size()) {
    std::size_t width = 1;
    auto c = static_cast<unsigned char>(s[end]);
    // A lead byte at the very end has no partner and counts as one byte.
    if (IsLead(c) && end + 1 < s.size()) {
      width = IsDigit(static_cast<unsigned char>(s[end + 1])) ? 4 : 2;
    }
    // With C4 E3 BA C3 and max_bytes 3, the second character would end at 4, so the cut falls at
    // 2. As s is longer than max_bytes, this also keeps end within s.
    if (end + width > max_bytes) break;
    end += width;
  }
  return s.substr(0, end);
}

std::string_view FirstNonBlankLine(std::string_view text) {
  while (!text.empty()) {
    // npos is the largest value, so min picks whichever break exists, and npos means the last
    // line.
    std::size_t brk = std::min(text.find('\r'), text.find('\n'));
    std::string_view line = text.substr(0, brk);
    if (!TrimLowBytes(line).empty()) return line;
    if (brk == std::string_view::npos) break;
    std::size_t next = brk + 1;
    if (text[brk] == '\r' && next < text.size() && text[next] == '\n') ++next;
    text.remove_prefix(next);
  }
  return {};
}

ImportedFileText ImportedText(std::string_view bytes, text::EncodingChoice choice) {
  return text::DecodeTextFile(bytes, choice);
}

std::string NameFromFileName(std::string_view file_name) {
  // Bytes that are not valid UTF-8 cannot be converted and are kept as they are.
  if (text::IsValidUtf8(file_name)) return text::BytesFromUtf8(file_name);
  return std::string(file_name);
}

std::string FileNameFromName(std::string_view name) {
  return text::Utf8FromBytes(name);
}

std::string_view FileStem(std::string_view path) {
  // Without a slash, npos + 1 wraps to 0 and the whole path is the name. "a/b.c.txt" gives "b.c",
  // ".txt" gives an empty stem.
  std::string_view name = path.substr(path.rfind('/') + 1);
  if (std::size_t dot = name.rfind('.'); dot != std::string_view::npos) name = name.substr(0, dot);
  return name;
}

std::string FlattenLineBreaks(std::string_view text) {
  constexpr std::string_view kToken = "[0]";
  std::string out;
  // Each break grows by one byte, from two to three, so this has room for one break in every 16
  // bytes.
  out.reserve(text.size() + text.size() / 16);
  for (std::size_t pos = 0;;) {
    const std::size_t hit = text.find("\r\n", pos);
    if (hit == std::string_view::npos) {
      out.append(text.substr(pos));
      return out;
    }
    out.append(text.substr(pos, hit - pos));
    out.append(kToken);
    pos = hit + 2;
  }
}

}  // namespace vev::engine
