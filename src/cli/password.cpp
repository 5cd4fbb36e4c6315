#include "cli/password.h"

#include <fcntl.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <string>

#include "cli/ending_signals.h"
#include "cli/password_command.h"
#include "crypto/secure_bytes.h"
#include "text/gb_codec.h"

namespace vev::cli {
namespace {

// Far beyond any password; stops a stream without line breaks from filling memory.
constexpr std::size_t kMaxLine = 1 << 20;
// The classic key derivation grows with the square of the password's length.
constexpr std::size_t kMaxPassword = 1024;

enum class LineRead { kLine, kEnd, kError, kTooLong };

// Reads one byte at a time so that nothing after the line is taken from the stream.
LineRead ReadLine(int fd, std::string& line) {
  line.clear();
  bool got_any = false;
  for (;;) {
    char c;
    ssize_t n = ::read(fd, &c, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return LineRead::kError;
    if (n == 0) return got_any ? LineRead::kLine : LineRead::kEnd;
    got_any = true;
    if (c == '\n') break;
    if (line.size() >= kMaxLine) return LineRead::kTooLong;
    line += c;
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return LineRead::kLine;
}

// The terminal's settings while echo is off, so that a signal can put them back, and the
// handlers that were in place before, which still get the signal (the removal of temporary
// files among them).
int g_tty_fd = -1;
termios g_saved_termios;
struct sigaction g_previous[NSIG];

extern "C" void RestoreTerminalAndDie(int sig) {
  if (g_tty_fd >= 0) ::tcsetattr(g_tty_fd, TCSAFLUSH, &g_saved_termios);
  const struct sigaction& previous = g_previous[sig];
  if ((previous.sa_flags & SA_SIGINFO) == 0 && previous.sa_handler != SIG_DFL &&
      previous.sa_handler != SIG_IGN) {
    previous.sa_handler(sig);  // a handler that ends the program itself
  }
  ::signal(sig, SIG_DFL);
  ::raise(sig);
}

class NoEchoTerminal {
 public:
  NoEchoTerminal() {
    fd_ = ::open("/dev/tty", O_RDWR | O_CLOEXEC | O_NOCTTY);
    if (fd_ < 0 || ::tcgetattr(fd_, &saved_) != 0) return;
    g_saved_termios = saved_;
    g_tty_fd = fd_;
    struct sigaction action {};
    action.sa_handler = RestoreTerminalAndDie;
    sigemptyset(&action.sa_mask);
    for (int sig : kEndingSignals) ::sigaction(sig, &action, &g_previous[sig]);
    handlers_set_ = true;
    termios quiet = saved_;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    echo_off_ = ::tcsetattr(fd_, TCSAFLUSH, &quiet) == 0;
  }
  ~NoEchoTerminal() {
    if (echo_off_) ::tcsetattr(fd_, TCSAFLUSH, &saved_);
    g_tty_fd = -1;
    // The handlers from before come back: a save that follows sets its own.
    if (handlers_set_) {
      for (int sig : kEndingSignals) ::sigaction(sig, &g_previous[sig], nullptr);
    }
    if (fd_ >= 0) ::close(fd_);
  }
  NoEchoTerminal(const NoEchoTerminal&) = delete;
  NoEchoTerminal& operator=(const NoEchoTerminal&) = delete;

  bool Ready() const { return echo_off_; }
  int Fd() const { return fd_; }
  void Say(std::string_view text) const {
    if (::write(fd_, text.data(), text.size()) < 0) {
      // Nothing to do: the prompt is a courtesy, the read below still decides.
    }
  }

 private:
  int fd_ = -1;
  termios saved_{};
  bool echo_off_ = false;
  bool handlers_set_ = false;
};

bool ToGb(const std::string& utf8, std::string& password, std::string& error) {
  if (!text::IsValidUtf8(utf8)) {
    error = "the password is not valid UTF-8";
    return false;
  }
  password = text::BytesFromUtf8(utf8);
  if (password.size() > kMaxPassword) {
    error = "the password is longer than " + std::to_string(kMaxPassword) + " bytes";
    return false;
  }
  return true;
}

}  // namespace

bool PasswordReader::Read(std::string_view prompt, std::string& password, std::string& error) {
  std::string line;
  if (!command_.empty()) {
    const std::string command = std::move(command_);
    command_.clear();
    const bool ran = RunPasswordCommand(command, stdin_busy_, line, error);
    const bool ok = ran && ToGb(line, password, error);
    crypto::Wipe(line);
    return ok;
  }
  LineRead result;
  if (from_stdin_) {
    result = ReadLine(STDIN_FILENO, line);
  } else {
    NoEchoTerminal tty;
    if (!tty.Ready()) {
      error = "no terminal to read the password from (" + no_terminal_hint_ + ")";
      return false;
    }
    tty.Say(prompt);
    result = ReadLine(tty.Fd(), line);
    tty.Say("\n");
  }
  switch (result) {
    case LineRead::kLine:
      return ToGb(line, password, error);
    case LineRead::kEnd:
      error = from_stdin_ ? "standard input ended before the password" : "no password entered";
      return false;
    case LineRead::kTooLong:
      error = "the password line is too long";
      return false;
    case LineRead::kError:
      break;
  }
  error = "could not read the password";
  return false;
}

bool PasswordReader::ConfirmEmpty(std::string& error) {
  constexpr std::string_view kWarning =
      "the new password is empty: the book will be protected by nothing";
  if (from_stdin_) {
    std::string line = "vev: warning: " + std::string(kWarning) + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
    return true;
  }
  NoEchoTerminal tty;
  if (tty.Fd() < 0) {
    error = "no terminal to confirm the empty password";
    return false;
  }
  tty.Say(std::string(kWarning) + ". Use it? [y/N] ");
  std::string answer;
  const bool yes = ReadLine(tty.Fd(), answer) == LineRead::kLine &&
                   (answer == "y" || answer == "Y" || answer == "yes");
  tty.Say("\n");
  if (!yes) error = "nothing was changed";
  return yes;
}

bool PasswordReader::ReadNew(std::string_view prompt, std::string& password, std::string& error) {
  const bool from_command = !command_.empty();
  if (!Read(prompt, password, error)) return false;
  if (from_stdin_ || from_command) return true;
  std::string again;
  if (!Read("Repeat the password: ", again, error)) return false;
  if (again != password) {
    error = "the two passwords differ";
    return false;
  }
  return true;
}

PasswordReader PasswordReaderFor(const Invocation& invocation) {
  const bool stdin_busy =
      invocation.password_stdin ||
      std::find(invocation.args.begin(), invocation.args.end(), "-") != invocation.args.end();
  return PasswordReader(invocation.password_stdin, invocation.password_command, stdin_busy);
}

}  // namespace vev::cli
