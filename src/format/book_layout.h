#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vev::format {

constexpr std::size_t HeaderLineOf(std::size_t i) {
  return 2 * i + 1;
}
constexpr std::size_t BodyLineOf(std::size_t i) {
  return 2 * i + 2;
}
// One record per odd line index; with an even line count the last record has no body line.
constexpr std::size_t RecordCountOf(std::size_t line_count) {
  return line_count / 2;
}

inline constexpr int kDefaultCapMaxLen = 128;

// The one line of a new book, without line break.
std::string NewBookHeader(std::string_view keyhash);
// Values of a strong book's header that the cipher fills in; hexadecimal or decimal text.
struct StrongHeaderValues {
  std::string_view kdf_salt;
  std::string_view kdf_ops;
  std::string_view kdf_mem;
  std::string_view book_id;
  std::string_view key_check;
  std::string_view cap_max_len = "128";
};
// The header line of a strong book, with empty SEAL and HDRSUM fields.
std::string NewStrongBookHeader(const StrongHeaderValues& values);
// A book whose header names the strong cipher.
bool IsStrongBookHeader(std::string_view header);

// "<CAP>" cap "<TYPE>" type "<INF><WRAP>YES<MARK>1<>"; cap is already enciphered.
std::string NewRecordHeader(std::string_view cap, std::string_view type);

}  // namespace vev::format
