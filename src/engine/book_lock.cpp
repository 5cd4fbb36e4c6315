/*
 * Takes an exclusive flock on a book file and can name the program holding it. Blocking and
 * non-blocking tries share one loop, which opens the file, locks it and keeps the lock only if the
 * path still leads to that same file. The timed wait repeats the non-blocking try with growing
 * pauses. A lock lasts as long as its open descriptor, which one object owns at a time.
 */
#include "engine/book_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <thread>
#include <utility>

namespace vev::engine {

// The source is left with fd_ at -1, so its destructor does not close the descriptor and drop the
// lock that moved here.
BookLock::BookLock(BookLock&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      busy_(std::exchange(other.busy_, false)),
      path_(std::move(other.path_)) {}

BookLock& BookLock::operator=(BookLock&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
    busy_ = std::exchange(other.busy_, false);
    path_ = std::move(other.path_);
  }
  return *this;
}

BookLock::~BookLock() {
  if (fd_ >= 0) ::close(fd_);
}

BookLock BookLock::Acquire(const std::string& path) {
  return Take(path, true);
}

BookLock BookLock::TryAcquire(const std::string& path) {
  return Take(path, false);
}

BookLock BookLock::Take(const std::string& path, bool wait) {
  for (;;) {
    // Non-blocking open: a pipe given as a book must not wait for a writer.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return {};
    struct stat held {};
    if (::fstat(fd, &held) != 0 || !S_ISREG(held.st_mode)) {
      ::close(fd);
      return {};
    }
    int locked;
    do {
      locked = ::flock(fd, LOCK_EX | (wait ? 0 : LOCK_NB));
    } while (locked != 0 && errno == EINTR);
    // Worked out before stat and close below can overwrite errno.
    const bool held_elsewhere = locked != 0 && errno == EWOULDBLOCK;
    struct stat now {};
    // Device and inode together identify a file. If the name is gone, stat fails and the next
    // round ends at the failed open.
    if (locked == 0 && ::stat(path.c_str(), &now) == 0 && now.st_dev == held.st_dev &&
        now.st_ino == held.st_ino) {
      BookLock lock;
      lock.fd_ = fd;
      lock.path_ = path;
      return lock;
    }
    ::close(fd);
    if (locked != 0) {
      BookLock busy;
      busy.busy_ = held_elsewhere;
      return busy;
    }
    // The file was replaced while we waited: lock the one that has the name now.
  }
}

BookLock BookLock::AcquireWithin(const std::string& path, const LockWait& wait) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point start = Clock::now();
  auto pause = std::chrono::milliseconds(5);
  bool noticed = false;
  for (;;) {
    BookLock lock = TryAcquire(path);
    if (!lock.Busy()) return lock;
    const auto waited = Clock::now() - start;
    // Checked after a try, so even a zero timeout gets one; the lock returned here is still
    // Busy().
    if (waited >= wait.timeout || (wait.cancelled && wait.cancelled())) return lock;
    if (!noticed && waited >= wait.notice_after) {
      noticed = true;
      if (wait.waiting) wait.waiting(LockHolder(path));
    }
    std::this_thread::sleep_for(pause);
    // The pauses run 5, 10, 20, 40, 80, then 100 ms each.
    pause = std::min(pause * 2, std::chrono::milliseconds(100));
  }
}

std::string LockHolder(const std::string& path) {
  struct stat file {};
  if (::stat(path.c_str(), &file) != 0) return {};
  char device[64];
  // Device numbers in hex and the inode in decimal, as /proc/locks writes them: major 253, minor
  // 1, inode 131 gives "fd:01:131".
  std::snprintf(device, sizeof device, "%02x:%02x:%llu", ::major(file.st_dev), ::minor(file.st_dev),
                static_cast<unsigned long long>(file.st_ino));
  // Lines such as "1: FLOCK  ADVISORY  WRITE 4242 fd:01:131 0 EOF"; waiters have a "->".
  std::ifstream locks("/proc/locks");
  std::string line;
  while (std::getline(locks, line)) {
    std::istringstream fields(line);
    std::string number, kind, mode, access, pid, where;
    if (!(fields >> number >> kind >> mode >> access >> pid >> where) || kind == "->" ||
        where != device) {
      continue;
    }
    std::ifstream comm("/proc/" + pid + "/comm");
    std::string name;
    // A negative pid names no process, and the name cannot be read once the process has ended.
    if (pid.empty() || pid[0] == '-' || !std::getline(comm, name)) return {};
    return name + ", pid " + pid;
  }
  return {};
}

}  // namespace vev::engine
