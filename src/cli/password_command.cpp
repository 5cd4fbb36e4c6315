/*
 * Starts a helper program directly with posix_spawnp and takes the first line it prints as a
 * password. The child writes into a pipe, which is drained to its end before the child is waited
 * for, since a child blocked on a full pipe would never exit. Only then do the exit status and the
 * output decide between a password and an error.
 */
#include "cli/password_command.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "cli/command_words.h"
#include "crypto/secure_bytes.h"

extern char** environ;

namespace vev::cli {
namespace {

// Far beyond any password; what follows is read and dropped so that the command never blocks.
constexpr std::size_t kMaxOutput = 1 << 16;

// Reads the pipe to its end, keeping at most kMaxOutput bytes.
void ReadAll(int fd, std::string& out) {
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    // Once out is full, room is 0 and the loop goes on reading without keeping anything. With
    // 65000 bytes held, room is 536, so a read of 4096 adds 536.
    const std::size_t room = kMaxOutput - std::min(out.size(), kMaxOutput);
    out.append(buffer, std::min(room, static_cast<std::size_t>(n)));
  }
  crypto::WipeBytes(buffer, sizeof buffer);
}

std::string Status(int status) {
  if (WIFEXITED(status)) return "exit status " + std::to_string(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) return "ended by signal " + std::to_string(WTERMSIG(status));
  return "status " + std::to_string(status);
}

}  // namespace

bool RunPasswordCommand(std::string_view command, bool stdin_busy, std::string& line,
                        std::string& error) {
  std::vector<std::string> words;
  if (!SplitCommandWords(command, words, error)) {
    error = "the password command cannot be run: " + error;
    return false;
  }
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);

  int pipe_fds[2];
  // Close-on-exec keeps both pipe ends out of the command; the copy that dup2 puts on its standard
  // output stays open.
  if (::pipe2(pipe_fds, O_CLOEXEC) != 0) {
    error = "could not run the password command";
    return false;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], STDOUT_FILENO);
  if (stdin_busy) {
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  }
  pid_t pid = -1;
  const int spawned = ::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  // The parent's write end must be closed before reading: while it is open, ReadAll cannot see the
  // end of the pipe.
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipe_fds[1]);
  if (spawned != 0) {
    ::close(pipe_fds[0]);
    error = "could not run the password command " + words[0] + ": " + std::strerror(spawned);
    return false;
  }
  std::string output;
  ReadAll(pipe_fds[0], output);
  ::close(pipe_fds[0]);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  const std::size_t end = output.find('\n');
  bool ok = false;
  // Checked before the output, so a command that prints a line and then fails gives no password.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    error = "the password command " + words[0] + " failed (" + Status(status) + ")";
  } else if (end == std::string::npos && output.empty()) {
    error = "the password command " + words[0] + " printed no password";
  } else {
    // Output without a line feed is taken whole, and a lone line feed gives an empty password.
    line.assign(output, 0, end == std::string::npos ? output.size() : end);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    ok = true;
  }
  crypto::Wipe(output);
  return ok;
}

}  // namespace vev::cli
