/*
 * Turns book text and file names into quoted JSON strings. JsonText and JsonName each bring their
 * input to UTF-8 first, then share Quoted for the escaping.
 */
#include "cli/json_text.h"

#include <cstdio>

#include "text/gb_codec.h"

namespace vev::cli {
namespace {

std::string Quoted(std::string_view utf8) {
  std::string out = "\"";
  for (const char c : utf8) {
    // Where char is signed, bytes from 0x80 up would be negative, pass the test for < 0x20 and be
    // escaped as control characters.
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\t') {
      out += "\\t";
    } else if (byte < 0x20 || byte == 0x7F) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
      out += escaped;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

}  // namespace

std::string JsonText(std::string_view gbk) {
  return Quoted(text::Utf8FromBytes(gbk));
}

std::string JsonName(std::string_view name) {
  if (text::IsValidUtf8(name)) return Quoted(name);
  std::string cleaned;
  for (const char c : name)
    cleaned += static_cast<unsigned char>(c) < 0x80 ? std::string(1, c) : "\xEF\xBF\xBD";
  return Quoted(cleaned);
}

}  // namespace vev::cli
