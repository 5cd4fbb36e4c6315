#pragma once

#include <string>

namespace vev::engine {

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

  bool Held() const { return fd_ >= 0; }
  const std::string& Path() const { return path_; }

 private:
  static BookLock Take(const std::string& path, bool wait);

  int fd_ = -1;
  std::string path_;
};

}  // namespace vev::engine
