#pragma once

#include <string>
#include <string_view>

#include "cli/command.h"

namespace vev::cli {

// Reads passwords either from the terminal without echo or as lines of standard input, and gives
// them as GB18030 bytes, the form in which the window derives keys from its password box. With a
// password command, the first password asked for is the first line that command prints; any
// other (passwd's new one) still comes from the terminal or standard input.
class PasswordReader {
 public:
  explicit PasswordReader(bool from_stdin, std::string command = {}, bool stdin_busy = false)
      : from_stdin_(from_stdin), command_(std::move(command)), stdin_busy_(stdin_busy) {}

  // The next password; on failure false and a message in error.
  [[nodiscard]] bool Read(std::string_view prompt, std::string& password, std::string& error);
  // On a terminal, asks twice and fails when the two differ; from standard input reads one line.
  [[nodiscard]] bool ReadNew(std::string_view prompt, std::string& password, std::string& error);
  // An empty new password protects by nothing: on a terminal the user must say yes (the answer
  // that loses nothing is no); from standard input a warning is printed.
  [[nodiscard]] bool ConfirmEmpty(std::string& error);
  // What the message says to do when there is no terminal to ask at (--password-stdin unless
  // told otherwise: a command run by git has no standard input to give).
  void SetNoTerminalHint(std::string_view hint) { no_terminal_hint_ = hint; }

 private:
  bool from_stdin_;
  std::string command_;  // run once, for the first password
  bool stdin_busy_;
  std::string no_terminal_hint_ = "use --password-stdin";
};

// The reader for a command's options: --password-stdin, --password-command or
// VEV_PASSWORD_COMMAND. The password command gets /dev/null as standard input when vev reads
// its own ("-" as a file, or --password-stdin).
PasswordReader PasswordReaderFor(const Invocation& invocation);

}  // namespace vev::cli
