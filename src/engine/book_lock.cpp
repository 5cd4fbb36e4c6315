#include "engine/book_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace vev::engine {

BookLock::BookLock(BookLock&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), path_(std::move(other.path_)) {}

BookLock& BookLock::operator=(BookLock&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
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
    struct stat now {};
    if (locked == 0 && ::stat(path.c_str(), &now) == 0 && now.st_dev == held.st_dev &&
        now.st_ino == held.st_ino) {
      BookLock lock;
      lock.fd_ = fd;
      lock.path_ = path;
      return lock;
    }
    ::close(fd);
    if (locked != 0) return {};
    // The file was replaced while we waited: lock the one that has the name now.
  }
}

}  // namespace vev::engine
