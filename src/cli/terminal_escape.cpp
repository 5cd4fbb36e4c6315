#include "cli/terminal_escape.h"

#include <cstdio>

#include "text/gb_codec.h"

namespace vev::cli {
namespace {

void AppendHex(std::string& out, const char* format, unsigned value) {
  char buffer[8];
  std::snprintf(buffer, sizeof buffer, format, value);
  out += buffer;
}

// Bytes of the well-formed UTF-8 character that begins at i; 0 when none begins there.
std::size_t Utf8Length(std::string_view text, std::size_t i) {
  const auto c = static_cast<unsigned char>(text[i]);
  const std::size_t length = c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 0;
  if (length == 0 || i + length > text.size()) return 0;
  return text::IsValidUtf8(text.substr(i, length)) ? length : 0;
}

// Bytes of the character at i and whether it is to be escaped; appends the escape when it is.
std::size_t EscapeOne(std::string_view text, std::size_t i, bool utf8, bool keep_breaks,
                      std::string& out) {
  const auto c = static_cast<unsigned char>(text[i]);
  const bool crlf = c == '\r' && i + 1 < text.size() && text[i + 1] == '\n';
  if (keep_breaks && (c == '\n' || c == '\t' || crlf)) {
    out += static_cast<char>(c);
    return 1;
  }
  if (c == '\r') {
    out += "\\r";
    return 1;
  }
  if (c < 0x20 || c == 0x7F) {
    AppendHex(out, "\\x%02X", c);
    return 1;
  }
  if (c < 0x80) {
    out += static_cast<char>(c);
    return 1;
  }
  if (utf8) {
    const std::size_t length = Utf8Length(text, i);
    if (length == 0) {
      AppendHex(out, "\\x%02X", c);
      return 1;
    }
    const auto second = static_cast<unsigned char>(text[i + 1]);
    if (c == 0xC2 && second <= 0x9F) {
      AppendHex(out, "\\u%04X", second);
    } else {
      out.append(text.substr(i, length));
    }
    return length;
  }
  const std::size_t length = text::CharAt(text, i).length;
  if (length == 1 && c <= 0x9F) {
    AppendHex(out, "\\x%02X", c);
  } else {
    out.append(text.substr(i, length));
  }
  return length;
}

// Bytes from i that pass unchanged, taken in one step: printable ASCII and, in UTF-8 text,
// well-formed three-byte characters (all of Chinese), which EscapeOne would keep one by one.
std::size_t PlainRun(std::string_view text, std::size_t i, bool utf8) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t n = text.size();
  const std::size_t from = i;
  while (i < n) {
    const unsigned char c = p[i];
    if (c >= 0x20 && c < 0x7F) {
      ++i;
      continue;
    }
    if (!utf8 || c < 0xE0 || c > 0xEF || i + 2 >= n) break;
    // No overlong forms (E0 needs A0..BF) and no surrogates (ED needs 80..9F).
    const unsigned char low = c == 0xE0 ? 0xA0 : 0x80;
    const unsigned char high = c == 0xED ? 0x9F : 0xBF;
    if (p[i + 1] < low || p[i + 1] > high || (p[i + 2] & 0xC0) != 0x80) break;
    i += 3;
  }
  return i - from;
}

std::string Escape(std::string_view text, bool utf8, bool keep_breaks) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t run = PlainRun(text, i, utf8);
    out.append(text.substr(i, run));
    i += run;
    if (i < text.size()) i += EscapeOne(text, i, utf8, keep_breaks, out);
  }
  return out;
}

}  // namespace

std::string EscapeControls(std::string_view text, bool utf8) {
  return Escape(text, utf8, true);
}

std::string EscapeName(std::string_view name) {
  return Escape(name, true, false);
}

}  // namespace vev::cli
