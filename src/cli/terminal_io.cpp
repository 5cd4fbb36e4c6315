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

std::string ToOutput(std::string_view gbk, Encoding encoding) {
  // A book from someone else must not be able to drive the terminal it is shown on.
  static const bool terminal = ::isatty(STDOUT_FILENO) == 1;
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
