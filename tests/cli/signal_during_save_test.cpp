// Ending vev with Ctrl-C or SIGTERM while it saves a book whose password was typed at the
// terminal leaves no copy of the book behind: restoring the terminal's echo does not displace
// the removal of temporary files.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <set>
#include <string>

#include "cli/run_vev.h"

namespace vev::cli::testing {
namespace {

const std::set<std::string> kKnown = {".", "..", "b.vev", "big.txt", ".veltrax-backups"};

std::set<std::string> Others(const std::string& folder) {
  std::set<std::string> others;
  if (DIR* dir = ::opendir(folder.c_str())) {
    while (const dirent* entry = ::readdir(dir)) {
      if (!kKnown.contains(entry->d_name)) others.insert(entry->d_name);
    }
    ::closedir(dir);
  }
  return others;
}

// Starts `vev add BOOK FILE` on a new pseudo-terminal that is its controlling terminal, types the
// password when it asks, and sends sig as soon as a file of the save appears beside the book.
// Gives whether the signal came during the save.
bool EndSaveWith(int sig, const TempFolder& folder) {
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) return false;
  const std::string slave = ::ptsname(master);
  const std::string book = folder.Path("b.vev");
  const std::string text = folder.Path("big.txt");
  const pid_t child = ::fork();
  if (child == 0) {
    ::setsid();
    const int tty = ::open(slave.c_str(), O_RDWR);  // becomes the controlling terminal
    ::dup2(tty, STDIN_FILENO);
    ::dup2(tty, STDOUT_FILENO);
    ::dup2(tty, STDERR_FILENO);
    ::execl(VEV_BINARY, VEV_BINARY, "add", book.c_str(), text.c_str(), nullptr);
    ::_exit(127);
  }
  std::string shown;
  char buffer[256];
  while (shown.find("Password: ") == std::string::npos) {
    const ssize_t n = ::read(master, buffer, sizeof buffer);
    if (n <= 0) break;
    shown.append(buffer, static_cast<std::size_t>(n));
  }
  EXPECT_EQ(::write(master, "pw\n", 3), 3);
  bool during = false;
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!during && std::chrono::steady_clock::now() < give_up) {
    during = !Others(folder.Path("")).empty();
    int status = 0;
    if (!during && ::waitpid(child, &status, WNOHANG) == child) break;  // saved too soon
  }
  if (during) ::kill(child, sig);
  int status = 0;
  ::waitpid(child, &status, 0);
  ::close(master);
  EXPECT_TRUE(!during || (WIFSIGNALED(status) && WTERMSIG(status) == sig)) << status;
  return during;
}

TEST(SignalDuringSave, CtrlCOrSigtermAfterATypedPasswordLeaveNoCopy) {
  for (int sig : {SIGINT, SIGTERM}) {
    TempFolder folder;
    ASSERT_EQ(RunVev({"new", folder.Path("b.vev"), "--password-stdin"}, "pw\n").status, 0);
    std::string text;
    while (text.size() < (16u << 20)) text += "a line of the text to import\n";
    folder.Write("big.txt", text);
    ASSERT_TRUE(EndSaveWith(sig, folder)) << "the save ended before the signal came";
    EXPECT_EQ(Others(folder.Path("")), std::set<std::string>()) << sig;
  }
}

}  // namespace
}  // namespace vev::cli::testing
