#include "engine/merge_input_check.h"

#include <fcntl.h>
#include <unistd.h>

#include <vector>

#include "format/book_layout.h"

namespace vev::engine {
namespace {

// Reads a book's bytes piece by piece, as reading the book splits them into lines (a line ends
// at CR LF, a lone CR or a lone LF), and finds whether it ends whole and every record's text is
// whole pairs of upper-case hexadecimal digits. Nothing but the current line's start is kept.
class WholenessCheck {
 public:
  // False once the outcome is known before the end.
  bool Add(std::string_view piece) {
    for (const char c : piece) {
      if (c == '\0') return Found({MergeInputFault::kCutShort});
      last_ = c;
      if (c == '\r' || (c == '\n' && !after_cr_)) {
        after_cr_ = c == '\r';
        if (!EndLine()) return false;
        continue;
      }
      after_cr_ = false;
      if (c == '\n') continue;  // the LF of CR LF
      if (line_ == 0) {
        header_ += c;
      } else if (IsBody() && !Hex(c)) {
        return Found({MergeInputFault::kNotHex, Record()});
      } else {
        ++length_;
      }
    }
    return true;
  }

  MergeInputCheck End() {
    if (done_) return outcome_;
    if (line_ == 0 && !header_.empty()) {
      if (format::IsStrongBookHeader(header_)) return {};
    }
    if (last_ == '\0') return {MergeInputFault::kCutShort};  // no byte at all
    if (last_ != '\n' && last_ != '\r') return {MergeInputFault::kCutShort};
    return {};
  }

 private:
  static bool Hex(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); }
  bool IsBody() const { return line_ >= 2 && line_ % 2 == 0; }
  std::size_t Record() const { return (line_ - 2) / 2; }

  bool EndLine() {
    if (line_ == 0 && format::IsStrongBookHeader(header_)) return Found({});  // its seal checks it
    if (IsBody() && length_ % 2 != 0) return Found({MergeInputFault::kNotHex, Record()});
    ++line_;
    length_ = 0;
    return true;
  }

  bool Found(MergeInputCheck outcome) {
    outcome_ = outcome;
    done_ = true;
    return false;
  }

  std::string header_;
  std::size_t line_ = 0;
  std::size_t length_ = 0;
  char last_ = '\0';
  bool after_cr_ = false;
  bool done_ = false;
  MergeInputCheck outcome_;
};

}  // namespace

MergeInputCheck CheckMergeInput(std::string_view bytes) {
  WholenessCheck check;
  check.Add(bytes);
  return check.End();
}

MergeInputCheck CheckMergeInputFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {MergeInputFault::kUnreadable};
  WholenessCheck check;
  std::vector<char> buffer(std::size_t{1} << 20);
  for (;;) {
    const ssize_t got = ::read(fd, buffer.data(), buffer.size());
    if (got < 0) {
      ::close(fd);
      return {MergeInputFault::kUnreadable};
    }
    if (got == 0 || !check.Add({buffer.data(), static_cast<std::size_t>(got)})) break;
  }
  ::close(fd);
  return check.End();
}

}  // namespace vev::engine
