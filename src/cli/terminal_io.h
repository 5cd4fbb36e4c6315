#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "cli/command.h"

namespace vev::cli {

// Prints "vev: message" on standard error, its control characters escaped, and gives back code.
int Fail(std::string_view message, int code = kExitFailure);

// Whole standard input; false on a read error.
[[nodiscard]] bool ReadAllStdin(std::string& out);
// Whole standard input held in memory mapped for it: fresh pages need no clearing by us, and a
// large input lies in huge pages where the system gives them, so that reading it costs few
// page faults.
class WholeStdin {
 public:
  WholeStdin() = default;
  ~WholeStdin();
  WholeStdin(const WholeStdin&) = delete;
  WholeStdin& operator=(const WholeStdin&) = delete;

  // False on a read error or when no memory is to be had.
  [[nodiscard]] bool Read();
  [[nodiscard]] std::string_view Text() const { return {data_, size_}; }

 private:
  bool Reserve(std::size_t capacity);

  char* data_ = nullptr;
  std::size_t capacity_ = 0;
  std::size_t size_ = 0;
};

// Writes every byte and flushes; false when standard output fails (full disk, closed pipe).
[[nodiscard]] bool WriteStdout(std::string_view bytes);

// How book text is shown: in which encoding, and whether its control characters are passed
// through as they are (--raw) instead of escaped. A book may come from anyone, and what reads
// vev's output (a terminal, a pager, a log) must not be driven by it.
struct OutputForm {
  Encoding encoding = Encoding::kUtf8;
  bool raw = false;
};
OutputForm OutputFormOf(const Invocation& invocation);

// Book text (GBK bytes) as the user asked to see it.
std::string ToOutput(std::string_view gbk, OutputForm form);
// Text that the user gave on standard input, cleaned or converted: passed through as it is, and
// on a terminal with control characters escaped.
std::string ToOutput(std::string_view gbk, Encoding encoding);
// Writes text converted as UTF-8 that stands for GBK bytes, given in consecutive parts, as
// ToOutput shows those bytes with Encoding::kUtf8, and flushes; false when standard output fails.
[[nodiscard]] bool WriteUtf8Parts(const std::vector<std::string>& parts);
// Book text written to standard output piece by piece, the whole as ToOutput shows it, so that
// a large record is never held whole.
class OutputInPieces {
 public:
  explicit OutputInPieces(OutputForm form);
  void Add(std::string_view gbk);
  // Writes what is left and flushes; false when standard output failed.
  [[nodiscard]] bool Finish();

 private:
  void Put(std::string_view bytes);

  OutputForm form_;
  bool failed_ = false;
  std::string held_;  // bytes not yet shown: a character cut at a piece's end, or a CR
};

// Text in the user's encoding as GBK bytes; false when UTF-8 input is not valid UTF-8.
[[nodiscard]] bool FromInput(std::string_view text, Encoding encoding, std::string& gbk);

}  // namespace vev::cli
