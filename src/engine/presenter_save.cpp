// Saving the open book in steps: what is pending is stored, a copy is written on a worker, and
// a book changed on disk meanwhile leads to the question and the write it answers.
#include <ctime>
#include <utility>

#include "crypto/secure_bytes.h"
#include "engine/book_fields.h"
#include "engine/identity_fields.h"
#include "engine/kept_twice.h"
#include "engine/presenter_output.h"
#include "engine/save_presenter.h"
#include "engine/status_texts.h"
#include "engine/text_rules.h"
#include "format/book_layout.h"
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

void CompleteSave(BookSave& save) {
  if (save.completed) return;
  format::Lines& lines = save.job.lines;
  if (save.pending) {
    const std::size_t body = format::BodyLineOf(save.pending->index);
    while (lines.size() <= body) lines.emplace_back();
    std::string text = save.pending->text();
    lines.Set(body, save.stamp_with->Seal(text, save.pending->index, FieldKind::kBody));
    if (std::optional<RecordIdentity>& identity = save.pending->identity;
        identity && identity->text_hash != TextHash(text)) {
      identity->text_hash = TextHash(text);
      const std::size_t header = format::HeaderLineOf(save.pending->index);
      std::string line(lines[header]);
      PutIdentity(line, *save.stamp_with, *identity);
      lines.Set(header, std::move(line));
    }
    crypto::Wipe(text);
    save.pending->text = nullptr;
  }
  if (save.stamp_with) save.stamp_with->StampHeader(lines);
  save.completed = true;
}

}  // namespace

BookSaveDone RunSave(BookSave& save) {
  CompleteSave(save);
  return RunSaveJob(save.job);
}

BookSaveDone RunSave(BookSave& save, const BookLock& held) {
  CompleteSave(save);
  return RunSaveJob(save.job, held);
}

SavePresenter::SavePresenter(WindowPort& port, Book& book, BookStore& store, BookShelf& shelf,
                             PresenterState& state, RecordPresenter& records,
                             RecoveryPresenter& recovery, BackupPresenter& backups,
                             MergePresenter& merge, BookPresenter& books)
    : port_(port),
      book_(book),
      store_(store),
      shelf_(shelf),
      state_(state),
      records_(records),
      recovery_(recovery),
      backups_(backups),
      merge_(merge),
      books_(books) {}

bool SavePresenter::HasUnsavedChanges() const {
  // Only the book behind a backup's view is ever saved.
  if (state_.ViewingBackup()) return backups_.BookBehindView().Changed();
  return book_.Changed() || records_.HasPendingEdit();
}

Result SavePresenter::SaveBook() {
  BookSave save;
  if (Result begun = BeginSaveBook(save); begun != Result::kOk) return begun;
  return WriteSave(std::move(save));
}

Result SavePresenter::WriteSave(BookSave save) {
  for (;;) {
    SaveStep step = FinishSaveBook(save, RunSave(save));
    if (step.changed_on_disk) step = AskChangedOnDisk(save);
    if (!step.next) return step.result;
    save = std::move(*step.next);
  }
}

// A locked book's lines are already sealed and stamped (Lock did it); without the key they are
// written as they are, and a book changed on disk is left as it is: reloading would need the key.
Result SavePresenter::BeginSaveBook(BookSave& save) {
  if (state_.Busy()) return Result::kBusy;
  if (RefusedInBackupView(port_, state_)) return Result::kRefused;
  if (state_.book_deleted) {
    ShowStatus(port_, texts::kBookDeleted);
    return Result::kNoBook;
  }
  if (book_.Locked() ? !book_.Changed() : !book_.Ready()) {
    ShowStatus(port_, texts::kNothingToSave);
    return Result::kNoBook;
  }
  if (!book_.Locked()) records_.CommitBoxes();
  TakeSave(save);
  if (book_.Locked()) return Result::kOk;
  // The editor's text is sealed into the lines and the header stamped where the book is
  // written; the book takes both once it is (AdoptCompleted).
  save.stamp_with = book_.Cipher();
  if (state_.modified && records_.RecordSelected()) {
    const auto index = static_cast<std::size_t>(state_.cur_index);
    save.pending = PendingText{index, port_.EditorTextLater(), state_.editor_edits,
                               book_.IdentityBeforeChange(index)};
    ShowStatus(port_, texts::kCommitted);
  }
  return Result::kOk;
}

void SavePresenter::TakeSave(BookSave& save) {
  save = BookSave{};
  save.job = store_.SaveJob(state_.book_path, book_.Lines(), /*overwrite=*/false);
  save.lines_version = book_.Version();
  state_.saving = true;
}

// The book takes the lines the worker completed when it is still at the version they were
// copied from, as a commit of the editor's text at the save's start would have changed it. When
// the book changed meanwhile (the record was left, and so committed, or others were changed),
// it keeps its own lines and the editor's text stays pending: nothing is lost either way. Typing
// since the save began leaves the editor's text pending as well.
std::uint64_t SavePresenter::AdoptCompleted(const BookSave& save) {
  if (!save.completed || !save.stamp_with || book_.Locked() ||
      book_.Version() != save.lines_version || book_.Cipher() != save.stamp_with) {
    return save.lines_version;
  }
  book_.AdoptWritten(save.job.lines);
  adopted_from_ = save.lines_version;
  adopted_to_ = book_.Version();
  if (save.pending && state_.cur_index == static_cast<int>(save.pending->index) &&
      state_.editor_edits == save.pending->editor_edits) {
    state_.modified = false;
    port_.MarkEditorClean();
  }
  return book_.Version();
}

std::uint64_t SavePresenter::VersionOfCompleted(const BookSave& save) const {
  const bool adopted =
      save.completed && adopted_from_ == save.lines_version && adopted_to_ == book_.Version();
  return adopted ? adopted_to_ : save.lines_version;
}

SaveStep SavePresenter::FinishSaveBook(const BookSave& save, const BookSaveDone& done) {
  state_.saving = false;
  const std::uint64_t version = AdoptCompleted(save);
  switch (done.outcome) {
    case BookStore::SaveOutcome::kSaved:
      store_.Adopt(done.written, save.job.lines);
      no_backup_ = done.no_backup;
      merge_.KeepBase(save.job.lines);
      if (save.job.as_new) return {AdoptConflictCopy(save, version), std::nullopt};
      book_.MarkSaved(version);
      recovery_.RemoveRecoveryFile();
      merge_.PutAwayMergedCopies();
      if (done.no_backup) {
        ShowStatus(port_, NoBackupKept(*done.no_backup));
      } else {
        ShowStatus(port_, (save.saved_text != nullptr ? save.saved_text : texts::kSaved) +
                              save.saved_text_tail);
      }
      return {Result::kOk, std::nullopt};
    case BookStore::SaveOutcome::kChangedOnDisk:
      return {Result::kChanged, std::nullopt, /*changed_on_disk=*/true};
    case BookStore::SaveOutcome::kLockBusy:
      ShowStatus(port_, texts::kLockBusyNotSaved);
      return {Result::kBusy, std::nullopt};
    case BookStore::SaveOutcome::kFailed:
      break;
  }
  ShowStatus(port_, texts::kSaveFailed);
  return {Result::kWriteFailed, std::nullopt};
}

// Locked meanwhile: without the key there is nothing to reload, and nobody to ask.
SaveStep SavePresenter::AskChangedOnDisk(const BookSave& save) {
  return AnswerChangedOnDisk(save, book_.Locked() ? ChangedOnDiskAnswer::kCancel
                                                  : port_.AskBookChangedOnDisk(merge_.BaseKnown()));
}

// The write the answer leads to is the next step.
SaveStep SavePresenter::AnswerChangedOnDisk(const BookSave& save, ChangedOnDiskAnswer answer) {
  // The book took the text and stamp that were sealed into the lines; writing them again
  // changes nothing more.
  BookSave next = save;
  next.lines_version = VersionOfCompleted(save);
  next.pending.reset();
  if (book_.Locked()) answer = ChangedOnDiskAnswer::kCancel;
  switch (answer) {
    case ChangedOnDiskAnswer::kReload:
      ReloadBook();
      return {Result::kChanged, std::nullopt};
    case ChangedOnDiskAnswer::kSaveCopy:
      next.job = store_.NewBookJob(
          ConflictCopyPath(state_.book_path, std::time(nullptr), copy_name_language_),
          save.job.lines);
      state_.saving = true;
      return {Result::kOk, std::move(next)};
    case ChangedOnDiskAnswer::kOverwrite:
      next.job.overwrite = true;
      state_.saving = true;
      return {Result::kOk, std::move(next)};
    case ChangedOnDiskAnswer::kMerge: {
      // The version on disk becomes the one the save may replace only once it is merged: a
      // merge that fails leaves the next save asking again.
      MergeSummary summary;
      if (merge_.MergeVersionOnDisk(summary) != Result::kOk)
        return {Result::kChanged, std::nullopt};
      TakeSave(next);
      next.saved_text = summary.kept_twice > 0 ? texts::kMergedKeptTwice : texts::kMergedAndSaved;
      if (summary.kept_twice > 0) {
        next.saved_text_tail = text::Utf8FromBytes(ListOfTitles(merge_.KeptTwiceTitles()));
      }
      return {Result::kOk, std::move(next)};
    }
    case ChangedOnDiskAnswer::kCancel:
      break;
  }
  ShowStatus(port_, texts::kChangedNotSaved);
  return {Result::kChanged, std::nullopt};
}

// The copy becomes the open book: later saves go to it, and the changed file stays as it is.
Result SavePresenter::AdoptConflictCopy(const BookSave& save, std::uint64_t version) {
  const std::string& copy = save.job.path;
  recovery_.RemoveRecoveryFile();
  state_.book_path = copy;
  book_.MarkSaved(version);
  shelf_.ChooseAfterScan(copy);
  ShowBookList(port_, shelf_);
  ShowStatus(port_, std::string(texts::kSavedAsCopy) +
                        text::Utf8FromBytes(NameFromFileName(FileStem(copy))));
  return Result::kOk;
}

}  // namespace vev::engine
