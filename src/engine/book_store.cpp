#include "engine/book_store.h"

#include <fcntl.h>
#include <unistd.h>

#include "engine/book_backups.h"
#include "engine/book_file.h"
#include "engine/temp_files.h"

namespace vev::engine {
namespace {

class ReadFd {
 public:
  explicit ReadFd(const std::string& path)
      : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK)) {}
  ~ReadFd() {
    if (fd_ >= 0) ::close(fd_);
  }
  ReadFd(const ReadFd&) = delete;
  ReadFd& operator=(const ReadFd&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

}  // namespace

void BookStore::PrepareRead(const std::string& path) {
  identity_.reset();
  if (held_.Held() && held_.Path() == path) {
    RemoveStaleTempFiles(path);
  } else if (BookLock lock = BookLock::TryAcquire(path); lock.Held()) {
    RemoveStaleTempFiles(path);
  }
}

BookStore::SaveOutcome BookStore::Save(const std::string& path, const format::Lines& lines,
                                       bool overwrite) {
  BookLock lock;
  const bool holding = held_.Held() && held_.Path() == path;
  if (!holding) lock = BookLock::Acquire(path);
  const ReadFd current(path);
  if (current.get() >= 0) {
    const std::optional<FileIdentity> on_disk = IdentityOfFd(current.get());
    if (!on_disk) return SaveOutcome::kFailed;
    if (!overwrite && on_disk != identity_) return SaveOutcome::kChangedOnDisk;
    if (holding || lock.Held()) RemoveStaleTempFiles(path);
    if (!BackUpBook(path, current.get(), std::time(nullptr))) return SaveOutcome::kFailed;
  }
  FileIdentity written;
  if (!WriteBookLines(path, lines, {.written = &written})) return SaveOutcome::kFailed;
  identity_ = written;
  return SaveOutcome::kSaved;
}

bool BookStore::SaveAsNew(const std::string& path, const format::Lines& lines) {
  const std::string bytes = format::JoinLines(lines);
  if (CreateNewFile(path, bytes) != CreateOutcome::kCreated) return false;
  identity_ = IdentityOfFile(path);
  return true;
}

bool BookStore::ChangedOnDisk(const std::string& path) const {
  const std::optional<FileIdentity> now = StatOfFile(path);
  return now && identity_ && !now->SameStat(*identity_);
}

void BookStore::AdoptVersionOnDisk(const std::string& path) {
  identity_ = IdentityOfFile(path);
}

void BookStore::HoldLock(const std::string& path) {
  held_ = BookLock();
  held_ = BookLock::Acquire(path);
}

std::string ConflictCopyPath(const std::string& book_path, std::time_t now) {
  std::string stem = book_path;
  if (stem.ends_with(".vev")) stem.resize(stem.size() - 4);
  std::tm local{};
  ::localtime_r(&now, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H%M%S", &local);
  return stem + " (冲突 " + stamp + ").vev";
}

}  // namespace vev::engine
