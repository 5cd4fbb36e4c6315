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

// Beside the book and in its backups folder.
void RemoveLeftovers(const std::string& path) {
  RemoveStaleTempFiles(path);
  BookBackups(path).RemoveStaleTempFiles();
}

}  // namespace

void BookStore::PrepareRead(const std::string& path) {
  Adopt(std::nullopt);
  if (held_.Held() && held_.Path() == path) {
    RemoveLeftovers(path);
  } else if (BookLock lock = BookLock::TryAcquire(path); lock.Held()) {
    RemoveLeftovers(path);
  }
}

BookSaveJob BookStore::SaveJob(const std::string& path, format::Lines lines, bool overwrite) const {
  const bool holding = held_.Held() && held_.Path() == path;
  return {path, std::move(lines), identity_, overwrite, /*as_new=*/false, holding, {}};
}

BookSaveJob BookStore::NewBookJob(const std::string& path, format::Lines lines) const {
  return {path, std::move(lines), std::nullopt, false, /*as_new=*/true, false, {}};
}

namespace {

BookSaveDone CreateBook(const BookSaveJob& job) {
  const std::string bytes = format::JoinLines(job.lines);
  if (CreateNewFile(job.path, bytes) != CreateOutcome::kCreated) return {};
  return {BookStore::SaveOutcome::kSaved, IdentityOfFile(job.path), std::nullopt};
}

// A book that another program deleted meanwhile comes back with the mode it had when it was
// read, never the umask's, and readable by its owner only when that is not known. A book still
// there keeps the mode it has now, which only its owner can have given it.
WriteOptions BookWriteOptions(const std::optional<FileIdentity>& read, FileIdentity* written) {
  return {.new_file_mode = read && read->mode != 0 ? static_cast<int>(read->mode) : 0600,
          .written = written};
}

// The write itself, under lock (or the store's lock when the job says it holds it).
BookSaveDone WriteUnderLock(const BookSaveJob& job, const BookLock& lock) {
  using Outcome = BookStore::SaveOutcome;
  const ReadFd current(job.path);
  BookBackups backups(job.path);
  std::optional<BackupMade> backup;
  std::optional<NoBackup> no_backup;
  if (current.get() >= 0) {
    const std::optional<FileIdentity> on_disk = IdentityOfFd(current.get());
    if (!on_disk) return {};
    if (!job.overwrite && on_disk != job.expected) return {Outcome::kChangedOnDisk, {}, {}};
    if (job.lock_held || lock.Held()) {
      RemoveStaleTempFiles(job.path);
      backups.RemoveStaleTempFiles();
    }
    // A backup that cannot be kept does not stop the save; the save says so.
    backup = backups.BackUp(current.get(), std::time(nullptr));
    if (!backup) no_backup = backups.why();
  }
  FileIdentity written;
  const bool saved =
      job.body ? WriteFileWith(job.path, job.body, BookWriteOptions(job.expected, nullptr))
               : WriteBookLines(job.path, job.lines, BookWriteOptions(job.expected, &written));
  if (!saved) {
    // A link left beside the unchanged book would share its later edits made in place.
    if (backup && backup->linked) backups.Remove(*backup);
    return {};
  }
  if (job.body) return {Outcome::kSaved, std::nullopt, no_backup};
  return {Outcome::kSaved, written, no_backup};
}

}  // namespace

BookSaveDone RunSaveJob(const BookSaveJob& job) {
  if (job.as_new) return CreateBook(job);
  BookLock lock;
  if (!job.lock_held) lock = BookLock::Acquire(job.path);
  return WriteUnderLock(job, lock);
}

BookSaveDone RunSaveJob(const BookSaveJob& job, const BookLock& held) {
  if (job.as_new) return CreateBook(job);
  if (held.Busy()) return {BookStore::SaveOutcome::kLockBusy, {}, {}};
  return WriteUnderLock(job, held);
}

bool BookStore::ChangedOnDisk(const std::string& path) const {
  const std::optional<FileIdentity> now = StatOfFile(path);
  return now && identity_ && !now->SameStat(*identity_);
}

void BookStore::AdoptVersionOnDisk(const std::string& path) {
  Adopt(IdentityOfFile(path));
}

void BookStore::HoldLock(const std::string& path) {
  held_ = BookLock();
  held_ = BookLock::Acquire(path);
}

std::string ConflictCopyPath(const std::string& book_path, std::time_t now,
                             CopyNameLanguage language) {
  std::string stem = book_path;
  if (stem.ends_with(".vev")) stem.resize(stem.size() - 4);
  std::tm local{};
  ::localtime_r(&now, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H%M%S", &local);
  const char* word = language == CopyNameLanguage::kEnglish ? "conflict" : "冲突";
  return stem + " (" + word + " " + stamp + ").vev";
}

}  // namespace vev::engine
