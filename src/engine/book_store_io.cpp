// The open book read from and written to its file in one step, for callers without a window.
#include <sys/stat.h>
#include <unistd.h>

#include "engine/book.h"
#include "engine/book_file.h"
#include "engine/book_store.h"
#include "engine/file_identity.h"

namespace vev::engine {

Result BookStore::Open(Book& book, const std::string& path, bool identify, bool allow_costly_key) {
  PrepareRead(path);
  BookRead read = ReadBook(ReadRequestFor(book, path, identify, allow_costly_key));
  Adopt(read.identity);
  return book.Adopt(std::move(read));
}

Result BookStore::Write(Book& book, const std::string& path) {
  book.StampHeader();
  const std::uint64_t version = book.Version();
  const BookSaveDone done = RunSaveJob(SaveJob(path, book.Lines(), /*overwrite=*/false));
  switch (done.outcome) {
    case SaveOutcome::kSaved:
      Adopt(done.written);
      no_backup_ = done.no_backup;
      book.MarkSaved(version);
      ::unlink(RecoveryPathOf(path).c_str());
      return Result::kOk;
    case SaveOutcome::kChangedOnDisk:
      return Result::kChanged;
    case SaveOutcome::kFailed:
    case SaveOutcome::kLockBusy:  // this write waits for the lock
      break;
  }
  return Result::kWriteFailed;
}

std::string RecoveryPathOf(const std::string& book_path) {
  const std::size_t slash = book_path.rfind('/');
  const std::size_t name = slash == std::string::npos ? 0 : slash + 1;
  return book_path.substr(0, name) + "." + book_path.substr(name) + ".recovery";
}

// Only a file as the program writes it counts: a private regular file of this user, not a link
// someone planted at its name.
std::optional<format::Lines> FindRecovery(const std::string& book_path, const Book& book) {
  const std::string path = RecoveryPathOf(book_path);
  struct stat own {};
  if (::lstat(path.c_str(), &own) != 0 || !S_ISREG(own.st_mode) || own.st_uid != ::geteuid() ||
      (own.st_mode & 077) != 0) {
    return std::nullopt;
  }
  const std::optional<FileIdentity> recovery = StatOfFile(path);
  const std::optional<FileIdentity> file = StatOfFile(book_path);
  if (!recovery || !file || recovery->mtime_ns <= file->mtime_ns) return std::nullopt;
  format::Lines lines;
  if (!ReadBookLines(path, lines) || !book.Verifies(lines)) return std::nullopt;
  return lines;
}

}  // namespace vev::engine
