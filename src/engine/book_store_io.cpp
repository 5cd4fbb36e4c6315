// The open book read from and written to its file in one step, for callers without a window.
#include <sys/stat.h>
#include <unistd.h>

#include "engine/book.h"
#include "engine/book_file.h"
#include "engine/book_rekey.h"
#include "engine/book_store.h"
#include "engine/file_identity.h"
#include "engine/rekeyer.h"

namespace vev::engine {

// The identity goes to the store before the rest of the read is moved into the book, so the store
// takes it even when the book turns the lines down.
Result BookStore::Open(Book& book, const std::string& path, bool identify, bool allow_costly_key) {
  PrepareRead(path);
  BookRead read = ReadBook(ReadRequestFor(book, path, identify, allow_costly_key));
  Adopt(read.identity);
  return book.Adopt(std::move(read));
}

Result BookStore::Write(Book& book, const std::string& path) {
  // Stamped before the version and the lines are taken, so that both include the header as it is
  // written.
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

// The save job is given no lines: its body re-enciphers the old ones into the sink as the file is
// written. The book is cleared once saved, so it has to be opened again under the new password.
Result BookStore::WriteReKeyed(Book& book, std::string_view fresh, const std::string& path) {
  if (!book.Ready()) return Result::kNoBook;
  const ReKeyJob job = ReKeyJobFor(book, fresh);
  const std::optional<NewKey> key = MakeNewKey(job);
  if (!key) return Result::kWriteFailed;
  bool damaged = false;
  BookSaveJob save = SaveJob(path, {}, /*overwrite=*/false);
  save.body = [&](FileSink& sink) {
    return engine::WriteReKeyed(job.lines, *job.from, *key, sink, damaged);
  };
  const BookSaveDone done = RunSaveJob(save);
  // Tested before the outcome, so that damage met while re-enciphering is reported as such and not
  // as a failed write.
  if (damaged) return Result::kDamaged;
  switch (done.outcome) {
    case SaveOutcome::kSaved:
      // The version written is not known: a save of the lines still held would be refused.
      Adopt(std::nullopt);
      no_backup_ = done.no_backup;
      book.Clear();
      ::unlink(RecoveryPathOf(path).c_str());
      return Result::kOk;
    case SaveOutcome::kChangedOnDisk:
      return Result::kChanged;
    case SaveOutcome::kFailed:
    case SaveOutcome::kLockBusy:
      break;
  }
  return Result::kWriteFailed;
}

// For /b/notes.vev the last slash is at 2, the name starts at 3 and the result is
// /b/.notes.vev.recovery. Without a slash the name starts at 0.
std::string RecoveryPathOf(const std::string& book_path) {
  const std::size_t slash = book_path.rfind('/');
  const std::size_t name = slash == std::string::npos ? 0 : slash + 1;
  return book_path.substr(0, name) + "." + book_path.substr(name) + ".recovery";
}

}  // namespace vev::engine
