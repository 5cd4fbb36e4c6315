#pragma once

#include <string>
#include <string_view>

namespace vev::cli {

// Reads passwords either from the terminal without echo or as lines of standard input, and gives
// them as GB18030 bytes, the form in which the window derives keys from its password box.
class PasswordReader {
 public:
  explicit PasswordReader(bool from_stdin) : from_stdin_(from_stdin) {}

  // The next password; on failure false and a message in error.
  [[nodiscard]] bool Read(std::string_view prompt, std::string& password, std::string& error);
  // On a terminal, asks twice and fails when the two differ; from standard input reads one line.
  [[nodiscard]] bool ReadNew(std::string_view prompt, std::string& password, std::string& error);
  // An empty new password protects by nothing: on a terminal the user must say yes (the answer
  // that loses nothing is no); from standard input a warning is printed.
  [[nodiscard]] bool ConfirmEmpty(std::string& error);

 private:
  bool from_stdin_;
};

}  // namespace vev::cli
