#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vev::engine {

// A classic book carries no seal: a copy that a sync program had not finished writing opens as
// a shorter book, and a merge would take its missing records as deleted. A book about to be
// merged is checked first; a strong book's seal has checked it already.
enum class MergeInputFault {
  kNone,
  kUnreadable,
  kCutShort,  // its last line has no line end, or a NUL byte ends its lines early
  kNotHex,    // a record's text is not whole pairs of upper-case hexadecimal digits
};

struct MergeInputCheck {
  MergeInputFault fault = MergeInputFault::kNone;
  std::size_t record = 0;  // kNotHex: which record (from 0)
};

// The check of a book file's bytes.
[[nodiscard]] MergeInputCheck CheckMergeInput(std::string_view bytes);
// The same of the file at path, read again.
[[nodiscard]] MergeInputCheck CheckMergeInputFile(const std::string& path);

}  // namespace vev::engine
