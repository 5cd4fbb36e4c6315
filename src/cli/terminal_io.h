#pragma once

#include <string>
#include <string_view>

#include "cli/command.h"

namespace vev::cli {

// Prints "vev: message" on standard error and gives back code.
int Fail(std::string_view message, int code = kExitFailure);

// Whole standard input; false on a read error.
[[nodiscard]] bool ReadAllStdin(std::string& out);
// Writes every byte and flushes; false when standard output fails (full disk, closed pipe).
[[nodiscard]] bool WriteStdout(std::string_view bytes);

// Book text (GBK bytes) as the user asked to see it; on a terminal with control characters
// escaped.
std::string ToOutput(std::string_view gbk, Encoding encoding);
// Book text written to standard output piece by piece, each piece as ToOutput shows it, so that
// a large record is never held whole. On a terminal the pieces are gathered and shown at the
// end, since escaping looks across them.
class OutputInPieces {
 public:
  explicit OutputInPieces(Encoding encoding);
  void Add(std::string_view gbk);
  // Writes what is left and flushes; false when standard output failed.
  [[nodiscard]] bool Finish();

 private:
  void Put(std::string_view bytes);

  Encoding encoding_;
  bool terminal_;
  bool failed_ = false;
  std::string held_;  // bytes not yet converted: a character cut at a piece's end, or all
};

// Text in the user's encoding as GBK bytes; false when UTF-8 input is not valid UTF-8.
[[nodiscard]] bool FromInput(std::string_view text, Encoding encoding, std::string& gbk);

}  // namespace vev::cli
