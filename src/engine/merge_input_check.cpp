#include "engine/merge_input_check.h"

#include <optional>

#include "engine/book_file.h"
#include "format/book_layout.h"
#include "format/line_list.h"

namespace vev::engine {
namespace {

bool IsHexPairs(std::string_view text) {
  if (text.size() % 2 != 0) return false;
  for (const char c : text) {
    if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) return false;
  }
  return true;
}

}  // namespace

MergeInputCheck CheckMergeInput(std::string_view bytes) {
  if (format::IsStrongBookHeader(format::FirstLine(bytes))) return {};
  if (bytes.empty()) return {MergeInputFault::kCutShort};
  if (bytes.find('\0') != std::string_view::npos) return {MergeInputFault::kCutShort};
  if (bytes.back() != '\n' && bytes.back() != '\r') return {MergeInputFault::kCutShort};
  const format::Lines lines = format::SplitLines(bytes);
  for (std::size_t record = 0; format::BodyLineOf(record) < lines.size(); ++record) {
    if (!IsHexPairs(lines[format::BodyLineOf(record)])) {
      return {MergeInputFault::kNotHex, record};
    }
  }
  return {};
}

MergeInputCheck CheckMergeInputFile(const std::string& path) {
  const std::optional<std::string> bytes = ReadWholeFile(path);
  if (!bytes) return {MergeInputFault::kUnreadable};
  return CheckMergeInput(*bytes);
}

}  // namespace vev::engine
