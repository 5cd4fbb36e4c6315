#pragma once

#include <chrono>
#include <functional>
#include <string>

namespace vev::engine {

// How long to wait for a lock that another program holds, and what to say meanwhile.
struct LockWait {
  std::chrono::milliseconds timeout{30000};
  std::chrono::milliseconds notice_after{1000};
  // Called once when the lock has been waited for notice_after, with LockHolder's answer.
  std::function<void(const std::string& holder)> waiting;
  // Asked between tries; true gives up at once.
  std::function<bool()> cancelled;
};

// An exclusive advisory lock (flock) on a book file, held for a whole read-modify-write so that
// writers of one book take turns. Saving replaces the file by renaming, so a lock that was waited
// for on a file that has since been replaced is taken again on the file that now has the name.
class BookLock {
 public:
  BookLock() = default;
  BookLock(BookLock&& other) noexcept;
  BookLock& operator=(BookLock&& other) noexcept;
  BookLock(const BookLock&) = delete;
  BookLock& operator=(const BookLock&) = delete;
  ~BookLock();

  // Waits for the lock. Not held when path is no regular file that can be opened.
  [[nodiscard]] static BookLock Acquire(const std::string& path);
  // Does not wait: not held either when another writer holds it.
  [[nodiscard]] static BookLock TryAcquire(const std::string& path);
  // Tries again and again until the lock is held, the wait's timeout has passed or it was
  // cancelled; then Busy() tells that another writer still holds it.
  [[nodiscard]] static BookLock AcquireWithin(const std::string& path, const LockWait& wait);

  bool Held() const { return fd_ >= 0; }
  // Not held because another writer holds it (not because the file cannot be opened).
  bool Busy() const { return busy_; }
  const std::string& Path() const { return path_; }

 private:
  static BookLock Take(const std::string& path, bool wait);

  int fd_ = -1;
  bool busy_ = false;
  std::string path_;
};

// The program that holds a lock on the file at path as the system lists it ("flock, pid 4242"),
// or empty when that cannot be known (another user's process, no /proc).
std::string LockHolder(const std::string& path);

}  // namespace vev::engine
