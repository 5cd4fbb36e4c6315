#include "cli/terminal_io.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "cli/terminal_escape.h"
#include "text/gb_codec.h"

namespace vev::cli {

int Fail(std::string_view message, int code) {
  std::fflush(stdout);
  std::string line = "vev: ";
  line += message;
  line += '\n';
  std::fwrite(line.data(), 1, line.size(), stderr);
  return code;
}

bool ReadAllStdin(std::string& out) {
  out.clear();
  char buffer[1 << 16];
  for (;;) {
    ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
    if (n == 0) return true;
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    out.append(buffer, static_cast<std::size_t>(n));
  }
}

bool WriteStdout(std::string_view bytes) {
  if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size()) {
    return false;
  }
  return std::fflush(stdout) == 0;
}

namespace {

bool StdoutIsTerminal() {
  static const bool terminal = ::isatty(STDOUT_FILENO) == 1;
  return terminal;
}

// The longest character of the book's encoding.
constexpr std::size_t kLongestChar = 4;

}  // namespace

OutputInPieces::OutputInPieces(Encoding encoding)
    : encoding_(encoding), terminal_(StdoutIsTerminal()) {}

void OutputInPieces::Put(std::string_view bytes) {
  if (!failed_ && !bytes.empty() &&
      std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size())
    failed_ = true;
}

void OutputInPieces::Add(std::string_view gbk) {
  if (terminal_) {
    held_.append(gbk);
  } else if (encoding_ == Encoding::kGbk) {
    Put(gbk);
  } else {
    // Converted up to the last character that surely ends inside what is held.
    held_.append(gbk);
    std::size_t pos = 0;
    while (pos + kLongestChar <= held_.size()) pos += text::CharAt(held_, pos).length;
    Put(text::Utf8FromBytes(std::string_view(held_).substr(0, pos)));
    held_.erase(0, pos);
  }
}

bool OutputInPieces::Finish() {
  if (!held_.empty())
    Put(terminal_ || encoding_ == Encoding::kUtf8 ? ToOutput(held_, encoding_) : held_);
  held_.clear();
  return std::fflush(stdout) == 0 && !failed_;
}

std::string ToOutput(std::string_view gbk, Encoding encoding) {
  // A book from someone else must not be able to drive the terminal it is shown on.
  const bool terminal = StdoutIsTerminal();
  if (encoding == Encoding::kGbk) {
    return terminal ? EscapeControls(gbk, false) : std::string(gbk);
  }
  std::string utf8 = text::Utf8FromBytes(gbk);
  return terminal ? EscapeControls(utf8, true) : utf8;
}

bool FromInput(std::string_view text, Encoding encoding, std::string& gbk) {
  if (encoding == Encoding::kGbk) {
    gbk.assign(text);
    return true;
  }
  if (!text::IsValidUtf8(text)) return false;
  gbk = text::BytesFromUtf8(text);
  return true;
}

}  // namespace vev::cli
