// The open book's file on disk: writing it back only over the version read, the question when
// another program changed it, and reloading it.
#include <ctime>
#include <utility>

#include "engine/record_presenter.h"
#include "engine/status_texts.h"
#include "engine/text_rules.h"
#include "text/gb_codec.h"

namespace vev::engine {
namespace {

const char* NoBackupKept(NoBackup why) {
  switch (why) {
    case NoBackup::kFolderIsLink:
      return texts::kNoBackupFolderIsLink;
    case NoBackup::kNotAFolder:
      return texts::kNoBackupNotAFolder;
    case NoBackup::kNotOwned:
      return texts::kNoBackupNotOwned;
    case NoBackup::kCannotWrite:
      break;
  }
  return texts::kNoBackupCannotWrite;
}

}  // namespace

SaveStep RecordPresenter::FinishSaveBook(const BookSave& save, const BookSaveDone& done) {
  saving_ = false;
  switch (done.outcome) {
    case BookStore::SaveOutcome::kSaved:
      store_.Adopt(done.written, save.job.lines);
      no_backup_ = done.no_backup;
      KeepBase(save.job.lines);
      if (save.job.as_new) return {AdoptConflictCopy(save), std::nullopt};
      book_.MarkSaved(save.lines_version);
      RemoveRecoveryFile();
      PutAwayMergedCopies();
      if (done.no_backup) {
        Status(NoBackupKept(*done.no_backup));
      } else {
        Status(save.saved_text != nullptr ? save.saved_text : texts::kSaved);
      }
      return {Result::kOk, std::nullopt};
    case BookStore::SaveOutcome::kChangedOnDisk:
      return {Result::kChanged, std::nullopt, /*changed_on_disk=*/true};
    case BookStore::SaveOutcome::kLockBusy:
      Status(texts::kLockBusyNotSaved);
      return {Result::kBusy, std::nullopt};
    case BookStore::SaveOutcome::kFailed:
      break;
  }
  Status(texts::kSaveFailed);
  return {Result::kWriteFailed, std::nullopt};
}

// Locked meanwhile: without the key there is nothing to reload, and nobody to ask.
SaveStep RecordPresenter::AskChangedOnDisk(const BookSave& save) {
  return AnswerChangedOnDisk(save, book_.Locked() ? ChangedOnDiskAnswer::kCancel
                                                  : port_.AskBookChangedOnDisk(BaseKnown()));
}

// The write the answer leads to is the next step.
SaveStep RecordPresenter::AnswerChangedOnDisk(const BookSave& save, ChangedOnDiskAnswer answer) {
  BookSave next = save;
  if (book_.Locked()) answer = ChangedOnDiskAnswer::kCancel;
  switch (answer) {
    case ChangedOnDiskAnswer::kReload:
      ReloadBook();
      return {Result::kChanged, std::nullopt};
    case ChangedOnDiskAnswer::kSaveCopy:
      next.job =
          store_.NewBookJob(ConflictCopyPath(book_path_, std::time(nullptr)), save.job.lines);
      saving_ = true;
      return {Result::kOk, std::move(next)};
    case ChangedOnDiskAnswer::kOverwrite:
      next.job.overwrite = true;
      saving_ = true;
      return {Result::kOk, std::move(next)};
    case ChangedOnDiskAnswer::kMerge:
      return MergeVersionOnDisk();
    case ChangedOnDiskAnswer::kCancel:
      break;
  }
  Status(texts::kChangedNotSaved);
  return {Result::kChanged, std::nullopt};
}

// The copy becomes the open book: later saves go to it, and the changed file stays as it is.
Result RecordPresenter::AdoptConflictCopy(const BookSave& save) {
  const std::string& copy = save.job.path;
  RemoveRecoveryFile();
  book_path_ = copy;
  book_.MarkSaved(save.lines_version);
  shelf_.ChooseAfterScan(copy);
  ShowBookList();
  Status(std::string(texts::kSavedAsCopy) + text::Utf8FromBytes(NameFromFileName(FileStem(copy))));
  return Result::kOk;
}

bool RecordPresenter::BookChangedOnDisk() const {
  return book_.State() != BookState::kNoBook && store_.ChangedOnDisk(book_path_);
}

void RecordPresenter::ReloadBook() {
  if (Busy() || ViewingBackup()) return;
  (void)FinishReload(ReadBook(BeginReload()));
}

BookReadRequest RecordPresenter::BeginReload() {
  if (!Busy() && !ViewingBackup()) {
    reload_row_ = cur_index_;
    reload_caret_ = port_.EditorCaret();
  }
  return BeginLoadBook(book_path_);
}

// The record that was current is shown again, by its number, with its caret.
Result RecordPresenter::FinishReload(BookRead read) {
  const Result loaded = FinishLoadBook(std::move(read), /*select_first=*/false);
  if (loaded == Result::kOk) OfferRecovery();
  const int row = std::exchange(reload_row_, -1);
  if (!book_.Ready() || book_.Titles().empty()) return loaded;
  const bool same_row = row >= 0 && static_cast<std::size_t>(row) < book_.Titles().size();
  SelectAndShow(same_row ? row : 0);
  if (same_row) port_.SetEditorCaret(reload_caret_);
  return loaded;
}

bool RecordPresenter::ReloadDue() const {
  return !Busy() && !ViewingBackup() && BookChangedOnDisk() && !HasUnsavedChanges();
}

void RecordPresenter::CheckBookOnDisk() {
  if (Busy() || ViewingBackup() || !BookChangedOnDisk()) return;
  if (HasUnsavedChanges()) {
    Status(texts::kChangedOnDisk);
    return;
  }
  ReloadBook();
  Status(texts::kReloaded);
}

void RecordPresenter::HoldBookLock(const std::string& path) {
  store_.HoldLock(path);
}

void RecordPresenter::HoldBookLock(BookLock lock) {
  store_.AdoptLock(std::move(lock));
}

void RecordPresenter::ReleaseBookLock() {
  store_.ReleaseLock();
}

}  // namespace vev::engine
