#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/backup_presenter.h"
#include "engine/book.h"
#include "engine/book_lock.h"
#include "engine/book_presenter.h"
#include "engine/book_read.h"
#include "engine/book_shelf.h"
#include "engine/book_store.h"
#include "engine/merge_presenter.h"
#include "engine/presenter_state.h"
#include "engine/record_identity.h"
#include "engine/record_presenter.h"
#include "engine/recovery_presenter.h"
#include "engine/result.h"
#include "engine/window_port.h"

namespace vev::engine {

// The current record's text as the editor held it when a save began: sealed into the save's
// lines by the thread that writes them, so that converting and sealing a large text never holds
// the window.
struct PendingText {
  std::size_t index = 0;              // the record
  std::function<std::string()> text;  // the text (GBK), made when called
  std::uint64_t editor_edits = 0;     // the editor's edits counted when it was taken
  // The record's identity as it becomes when its text changes (see Book::IdentityBeforeChange).
  std::optional<RecordIdentity> identity;
};

// A save of the open book as it was when the save began, for RunSave, which may run on another
// thread.
struct BookSave {
  BookSaveJob job;
  std::uint64_t lines_version = 0;   // the book's changes up to the copy taken
  const char* saved_text = nullptr;  // the status text once saved (UTF-8); 保存成功! when null
  std::string saved_text_tail;       // what follows saved_text (UTF-8)
  std::optional<PendingText> pending;
  std::shared_ptr<const BookCipher> stamp_with;  // stamps the header before the write, when set
  bool completed = false;                        // the pending text and the stamp are in job.lines
};

// Seals the pending text into the save's lines and stamps their header (once), then writes
// them: RunSaveJob (engine/book_store.h) for a save begun by SavePresenter. Safe on any thread.
[[nodiscard]] BookSaveDone RunSave(BookSave& save);
[[nodiscard]] BookSaveDone RunSave(BookSave& save, const BookLock& held);

// What a save step came to: the outcome, or the next write to run (after the user's answer about
// a book changed on disk). changed_on_disk: nothing was written because the book's file changed
// on disk since it was read; the question about it comes next (AskChangedOnDisk).
struct SaveStep {
  Result result = Result::kOk;
  std::optional<BookSave> next;
  bool changed_on_disk = false;
};

// The open book and its file: whether anything is unsaved, saving it, the question when another
// program changed the file, reloading it, and its lock held for other writers.
class SavePresenter {
 public:
  SavePresenter(WindowPort& port, Book& book, BookStore& store, BookShelf& shelf,
                PresenterState& state, RecordPresenter& records, RecoveryPresenter& recovery,
                BackupPresenter& backups, MergePresenter& merge, BookPresenter& books);
  SavePresenter(const SavePresenter&) = delete;
  SavePresenter& operator=(const SavePresenter&) = delete;

  // The open book differs from its file: a pending edit of the current record (in the editor or
  // in the title or information box), or any change to its lines since it was read or last
  // saved (also when its file was deleted). A changed caret mark alone is none.
  bool HasUnsavedChanges() const;

  // ---- Saving ----

  // Commits a pending edit and the boxes, sets KEYHASH, writes the book atomically to BookPath,
  // keeping the file it replaces as a backup. When the file changed on disk since it was read
  // or saved, asks the port what to do (kChanged when the answer writes nothing).
  [[nodiscard]] Result SaveBook();
  // SaveBook in steps, so that the writing (RunSaveJob) can run on a worker between them. Begin
  // commits a pending edit and the boxes and takes a copy of the book as it is now; Finish, on
  // the engine's thread again, adopts what the write came to and asks nothing: a book changed on
  // disk is reported (SaveStep::changed_on_disk), and AskChangedOnDisk, or AnswerChangedOnDisk
  // with an answer got elsewhere, then gives the next write to run. Changes made meanwhile stay
  // unsaved. Between the two, commands that would replace or reload the book are refused.
  [[nodiscard]] Result BeginSaveBook(BookSave& save);
  [[nodiscard]] SaveStep FinishSaveBook(const BookSave& save, const BookSaveDone& done);
  [[nodiscard]] SaveStep AskChangedOnDisk(const BookSave& save);
  [[nodiscard]] SaveStep AnswerChangedOnDisk(const BookSave& save, ChangedOnDiskAnswer answer);
  // A copy of the book's lines as they are, to be saved (a re-keyed book, stamped already).
  void TakeSave(BookSave& save);
  // Runs a begun save to its end on this thread, the answer about a changed file included.
  [[nodiscard]] Result WriteSave(BookSave save);
  // The conflict copies a save makes (another program changed the book, and the user keeps both)
  // are named in language, the window's.
  void SetCopyNameLanguage(CopyNameLanguage language) { copy_name_language_ = language; }
  // A save was begun and is not finished yet.
  bool Saving() const { return state_.saving; }
  // Why the last save that wrote the book kept no backup of the version it replaced; nothing
  // when it kept one. The status says it too.
  std::optional<NoBackup> LastSaveNoBackup() const { return no_backup_; }

  // ---- The file on disk ----

  // The book's file is no longer the version read or last saved (a quick look).
  bool BookChangedOnDisk() const;
  // Reads the book again from its file, keeping the selected record (by number) and the caret.
  void ReloadBook();
  // ReloadBook in two steps, so that the reading (ReadBook) can run on a worker between them.
  BookReadRequest BeginReload();
  Result FinishReload(BookRead read);
  // The book changed on disk and nothing here is unsaved: CheckBookOnDisk would reload it.
  bool ReloadDue() const;
  // The window regained focus: a book changed on disk is reloaded when nothing here is unsaved;
  // otherwise the status text says so and the next save asks.
  void CheckBookOnDisk();
  // Keeps the book's lock from now until the engine ends or another book is locked, so that
  // reading, changing and saving it is one step for other writers (the command-line tool).
  void HoldBookLock(const std::string& path);
  // The same with a lock already taken (BookLock::AcquireWithin), so that waiting for it can be
  // bounded and reported.
  void HoldBookLock(BookLock lock);
  void ReleaseBookLock();

 private:
  [[nodiscard]] Result AdoptConflictCopy(const BookSave& save, std::uint64_t version);
  // What the save's worker sealed and stamped becomes the book's; the version of the book that
  // matches the lines written.
  std::uint64_t AdoptCompleted(const BookSave& save);
  // The version the lines of save, completed, came to in the book (save.lines_version when the
  // book did not take them).
  std::uint64_t VersionOfCompleted(const BookSave& save) const;

  WindowPort& port_;
  Book& book_;
  BookStore& store_;
  BookShelf& shelf_;
  PresenterState& state_;
  RecordPresenter& records_;
  RecoveryPresenter& recovery_;
  BackupPresenter& backups_;
  MergePresenter& merge_;
  BookPresenter& books_;
  std::optional<NoBackup> no_backup_;
  // The book took the completed lines of the save copied at version from: the version it came to.
  std::uint64_t adopted_from_ = 0;
  std::uint64_t adopted_to_ = 0;
  int reload_row_ = -1;  // the record current when a reload began
  std::size_t reload_caret_ = 0;
  CopyNameLanguage copy_name_language_ = CopyNameLanguage::kChinese;
};

}  // namespace vev::engine
