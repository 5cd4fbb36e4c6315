#pragma once

#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "engine/book_backups.h"
#include "engine/book_file.h"
#include "engine/book_lock.h"
#include "engine/conflict_copies.h"
#include "engine/file_identity.h"
#include "engine/result.h"
#include "format/line_list.h"

namespace vev::engine {

class Book;
struct BookSaveJob;

// What a book's recovery file holds for the version of the book just read.
struct FoundRecovery {
  enum class Kind {
    kNone,   // no recovery file, or none the program wrote whole for this book and key
    kFound,  // lines: the book with the unsaved changes
    kKept,   // made from another version of the file: moved aside to kept_as, not applied
  };
  Kind kind = Kind::kNone;
  format::Lines lines;
  std::string kept_as;
};

// The open book's file: it reads the book, remembers which version of the file it read or last
// wrote, and writes the book back only over that version, under the book's lock, keeping the
// version it replaces as a backup and removing temporary files that killed writers left.
class BookStore {
 public:
  // kLockBusy: another program held the book's lock all the while; nothing was written.
  enum class SaveOutcome { kSaved, kChangedOnDisk, kFailed, kLockBusy };

  // Readies the book at path for reading: when no other program holds its lock, temporary
  // files that killed writers left beside it go.
  void PrepareRead(const std::string& path);
  // The version of the file that was read (see ReadBook) or written becomes the one known, with
  // its lines when they are at hand (a recovery file then holds only what differs from them);
  // nothing when the book could not be read.
  void Adopt(std::optional<FileIdentity> identity, format::Lines lines = {}) {
    identity_ = identity;
    lines_ = std::move(lines);
  }

  // A write of the book over path, or of a new book at path (which must not exist yet), for
  // RunSaveJob, which may run on another thread: the job says what to write and which version
  // of the file it may replace; Adopt takes the version it wrote.
  BookSaveJob SaveJob(const std::string& path, format::Lines lines, bool overwrite) const;
  BookSaveJob NewBookJob(const std::string& path, format::Lines lines) const;

  // The file at path is no longer the version read or last written (a quick look, without
  // reading its bytes). A missing file counts as unchanged: there is nothing to reload.
  bool ChangedOnDisk(const std::string& path) const;
  // The version now at path becomes the one known, so that a save replaces it without asking.
  void AdoptVersionOnDisk(const std::string& path);

  // Holds the lock of the book at path until ReleaseLock or the next HoldLock, so that reading,
  // changing and saving it is one step for other writers (they wait).
  void HoldLock(const std::string& path);
  void AdoptLock(BookLock lock) { held_ = std::move(lock); }
  void ReleaseLock() { held_ = BookLock(); }

  // The book at path read into book on this thread (identify: see BookReadRequest), its version
  // known from now: what Book::Adopt answers.
  [[nodiscard]] Result Open(Book& book, const std::string& path, bool identify = true,
                            bool allow_costly_key = false);
  // Stamps book and writes it over path on this thread: kOk (the book's changes up to now are
  // saved, its recovery file goes), kChanged (the file changed on disk; nothing written) or
  // kWriteFailed.
  [[nodiscard]] Result Write(Book& book, const std::string& path);
  // Enciphers book under the key of password fresh (of its kind, a strong book with its cost
  // limits) and writes it over path on this thread record by record, as Write would write the
  // re-keyed book, without holding the new book in memory: kOk (the book is then closed, its key
  // in force still the old one; read it again to go on), kChanged, kDamaged (a value does not
  // open; nothing written) or kWriteFailed.
  [[nodiscard]] Result WriteReKeyed(Book& book, std::string_view fresh, const std::string& path);
  // Writes the recovery file of the book at book_path (see RecoveryPathOf): what turns the
  // version known into lines, the book as it would be saved now.
  [[nodiscard]] bool WriteRecovery(const std::string& book_path, const format::Lines& lines) const;
  // The recovery file of the book at book_path, looked at after the book was read under book's
  // key: see FoundRecovery.
  FoundRecovery FindRecovery(const std::string& book_path, const Book& book) const;

  // Why the last save through Save or Write kept no backup of the version it replaced; nothing
  // when it kept one.
  std::optional<NoBackup> LastSaveNoBackup() const { return no_backup_; }

 private:
  std::optional<FileIdentity> identity_;
  format::Lines lines_;  // the lines of that version, when known
  std::optional<NoBackup> no_backup_;
  BookLock held_;
};

// One write of the book, with everything it needs, so that it touches no state of its store.
struct BookSaveJob {
  std::string path;
  format::Lines lines;
  std::optional<FileIdentity> expected;  // the version read or last written
  bool overwrite = false;                // replace the file even when it changed on disk
  bool as_new = false;                   // a new book: path must not exist yet
  bool lock_held = false;                // the store holds the book's lock already
  // When given, writes the file in place of lines; the version written is then not known.
  WriteBody body;
};

struct BookSaveDone {
  BookStore::SaveOutcome outcome = BookStore::SaveOutcome::kFailed;
  std::optional<FileIdentity> written;  // the version written
  std::optional<NoBackup> no_backup;    // saved, but the replaced version was not kept
};

// Checks the file's version under the book's lock, keeps a backup and replaces the book (or
// creates it, for a new book). When no backup can be kept the book is saved all the same, and
// the result says why none was kept. Safe on any thread.
[[nodiscard]] BookSaveDone RunSaveJob(const BookSaveJob& job);
// The same under a lock the caller took (BookLock::TryAcquire or AcquireWithin), so that the
// caller decides how long to wait: kLockBusy, nothing written, when another writer held it.
[[nodiscard]] BookSaveDone RunSaveJob(const BookSaveJob& job, const BookLock& held);

// ".NAME.vev.recovery" beside the book at book_path: unsaved changes kept while the window runs.
std::string RecoveryPathOf(const std::string& book_path);

// Where a recovery file that cannot be applied is kept: beside it, its name followed by the time.
std::string KeptRecoveryPathOf(const std::string& book_path, std::time_t now);

// NAME (冲突 YYYY-MM-DD HHMMSS).vev, or NAME (conflict YYYY-MM-DD HHMMSS).vev in English, beside
// the book at book_path: where changes go when the book's file changed on disk and the user keeps
// both.
std::string ConflictCopyPath(const std::string& book_path, std::time_t now,
                             CopyNameLanguage language = CopyNameLanguage::kChinese);

}  // namespace vev::engine
