// Writers of one book take turns through its lock: vev says whom it waits for, gives up after
// --wait, never holds the lock at a prompt, and an upgrade is one step for the other writers.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "cli/run_vev.h"

namespace vev::cli::testing {
namespace {

const std::string kPassword = "pw\n";

class HeldLock : public ::testing::Test {
 protected:
  std::string Book() const { return folder_.Path("b.vev"); }
  VevRun Run(std::vector<std::string> args, const std::string& input = kPassword) {
    args.push_back("--password-stdin");
    return RunVev(args, input);
  }
  // It returns void because ASSERT_ macros need that. n.txt is the file the tests add, so its
  // records are titled "n".
  void MakeBook() {
    ASSERT_EQ(Run({"new", Book()}).status, 0);
    folder_.Write("n.txt", "note");
  }
  // Whether another process holds the book's lock now.
  bool LockedElsewhere() const {
    // flock belongs to an open file description, so this fresh one conflicts with a lock held
    // through any other. Closing it drops the lock again if the attempt got it. A book that can't
    // be opened counts as not locked.
    const int fd = ::open(Book().c_str(), O_RDONLY | O_CLOEXEC);
    const bool locked = fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) != 0;
    if (fd >= 0) ::close(fd);
    return locked;
  }

  TempFolder folder_;
};

// The kernel's name for this process, cut to 15 characters, which is what the messages are
// expected to show for the lock's holder.
std::string OwnName() {
  std::ifstream comm("/proc/self/comm");
  std::string name;
  std::getline(comm, name);
  return name;
}

TEST_F(HeldLock, WritersSayWhoHoldsTheLockAndGiveUpAfterTheWait) {
  MakeBook();
  const std::string before = folder_.Read("b.vev");
  // A read-only descriptor is enough for flock. With O_CLOEXEC a program started by the test
  // doesn't inherit it and so can't keep the lock alive.
  const int fd = ::open(Book().c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_EQ(::flock(fd, LOCK_EX), 0);
  const std::string holder =
      "another program (" + OwnName() + ", pid " + std::to_string(::getpid()) + ")";
  struct Case {
    std::vector<std::string> args;
    std::string input;
  } cases[] = {
      {{"add", Book(), folder_.Path("n.txt"), "--wait", "1.2"}, kPassword},
      {{"passwd", Book(), "--wait=1.2"}, kPassword + "new\n"},
      {{"upgrade", Book(), "--wait", "1.2"}, kPassword},
  };
  // Each writer must wait the whole 1.2 seconds, fail with status 1 and leave the book's bytes as
  // they were. Both spellings, "--wait 1.2" and "--wait=1.2", are covered.
  for (const Case& c : cases) {
    const auto start = std::chrono::steady_clock::now();
    const VevRun run = Run(c.args, c.input);
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(run.status, 1) << c.args[0];
    EXPECT_NE(run.err.find("waiting for " + holder), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("gave up waiting for " + holder), std::string::npos) << run.err;
    EXPECT_GE(waited, std::chrono::milliseconds(1200)) << c.args[0];
    EXPECT_EQ(folder_.Read("b.vev"), before) << c.args[0];
  }
  const VevRun no_wait = Run({"add", Book(), folder_.Path("n.txt"), "--wait", "0"});
  EXPECT_EQ(no_wait.status, 1);
  EXPECT_EQ(no_wait.err.find("vev: waiting"), std::string::npos) << "no notice within a second";
  // A negative wait is a usage error, so it gives 2 where a held lock gives 1.
  EXPECT_EQ(Run({"add", Book(), folder_.Path("n.txt"), "--wait", "-1"}).status, 2);
  ::close(fd);
  // The same command succeeds once the descriptor is closed, so it was the lock that stopped it
  // before.
  EXPECT_EQ(Run({"add", Book(), folder_.Path("n.txt"), "--wait", "0"}).status, 0);
}

TEST_F(HeldLock, PasswdHoldsNoLockWhileItAsksForTheNewPassword) {
  MakeBook();
  int input[2];
  ASSERT_EQ(::pipe(input), 0);
  // The child closes its copy of the pipe's write end. If it kept it, it would never see the end
  // of its own input.
  const pid_t child = ::fork();
  if (child == 0) {
    ::dup2(input[0], STDIN_FILENO);
    ::close(input[1]);
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, STDOUT_FILENO);
    ::dup2(null, STDERR_FILENO);
    ::execl(VEV_BINARY, VEV_BINARY, "passwd", Book().c_str(), "--password-stdin", nullptr);
    ::_exit(127);
  }
  ::close(input[0]);
  // Only the current password is sent and the write end stays open, so passwd is left waiting for
  // the new one while the lock is watched.
  ASSERT_EQ(::write(input[1], kPassword.data(), kPassword.size()),
            static_cast<ssize_t>(kPassword.size()));
  // The current password is checked at once; the new one is never given.
  bool ever_locked = false;
  // Looks 40 times, 25 ms apart, about a second in all, and stops at the first sight of a lock.
  for (int i = 0; i < 40 && !ever_locked; ++i) {
    ever_locked = LockedElsewhere();
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  EXPECT_FALSE(ever_locked);
  ::close(input[1]);
  int status = 0;
  // This wait can end because the write end was closed just before, which gives the child end of
  // input.
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_EQ(WEXITSTATUS(status), 1) << "standard input ended before the new password";
}

TEST_F(HeldLock, AnUpgradeRacingAddsKeepsEveryRecordAndSucceeds) {
  MakeBook();
  constexpr int kAdds = 3;
  std::vector<pid_t> children;
  // Starts four processes: number 0 upgrades, 1 to 3 each add n.txt. A child leaves through _exit,
  // so it doesn't run the test's destructors or gtest's reporting a second time.
  for (int i = 0; i <= kAdds; ++i) {
    const pid_t child = ::fork();
    if (child == 0) {
      const std::vector<std::string> args =
          i == 0 ? std::vector<std::string>{"upgrade", Book()}
                 : std::vector<std::string>{"add", Book(), folder_.Path("n.txt")};
      ::_exit(Run(args).status);
    }
    children.push_back(child);
  }
  for (pid_t child : children) {
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // WEXITSTATUS means something only after a normal exit, so WIFEXITED comes first.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  const VevRun list = Run({"list", Book()});
  // All three adds use the same file, so the list is the same in whatever order the processes got
  // the lock.
  EXPECT_EQ(list.out, "1\tn\n2\tn\n3\tn\n");
  // The cipher's name in the file shows that the upgrade took effect and no add put the classic
  // form back.
  EXPECT_NE(folder_.Read("b.vev").find("XCHACHA20POLY1305"), std::string::npos);
}

}  // namespace
}  // namespace vev::cli::testing
