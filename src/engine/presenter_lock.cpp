// Locking the open book (its key and every deciphered text wiped) and unlocking it with its
// password.
#include "engine/key_presenter.h"
#include "engine/presenter_output.h"
#include "engine/status_texts.h"

namespace vev::engine {

KeyPresenter::KeyPresenter(WindowPort& port, Book& book, BookShelf& shelf, ReKeyer& rekeyer,
                           PresenterState& state, RecordPresenter& records,
                           RecoveryPresenter& recovery, BackupPresenter& backups,
                           SavePresenter& saving)
    : port_(port),
      book_(book),
      shelf_(shelf),
      rekeyer_(rekeyer),
      state_(state),
      records_(records),
      recovery_(recovery),
      backups_(backups),
      saving_(saving) {}

void KeyPresenter::Lock() {
  if (rekeyer_.Running() || book_.Locked() || !book_.Ready()) return;
  // The book behind a backup's view is the one locked; the view goes.
  if (state_.ViewingBackup()) backups_.ShowLiveBook();
  records_.CommitPending();
  // Unsaved lines are made whole for saving while the key is still here, and a recovery copy
  // keeps them should the program end before the book is unlocked.
  if (book_.Changed()) {
    book_.StampHeader();
    (void)recovery_.WriteRecoveryFile();
  }
  locked_index_ = state_.cur_index;
  locked_caret_ = port_.EditorCaret();
  book_.Lock();
  port_.ShowTitles(book_.Titles());
  port_.SetEditorText({});
  port_.SetTitleBoxText({});
  port_.SetInfoBoxText({});
  state_.ForgetRecord();
  records_.ShowBookReady(false);
  ShowStatus(port_, texts::kLockedNow);
}

Result KeyPresenter::Unlock(std::string_view password) {
  return AdoptUnlock(book_.Unlock(password));
}

Result KeyPresenter::Unlock(std::string_view password, OpenedCipher opened) {
  return AdoptUnlock(book_.Unlock(password, std::move(opened)));
}

Result KeyPresenter::AdoptUnlock(Result unlocked) {
  if (unlocked == Result::kLocked) ShowStatus(port_, texts::kUnlockRefused);
  if (unlocked == Result::kDamaged) ShowStatus(port_, texts::kBookDamaged);
  if (unlocked != Result::kOk) return unlocked;
  records_.ShowBookReady(true);
  port_.ShowTitles(book_.Titles());
  ShowKeyFingerprints(port_, book_, FingerprintColour::kBlue);
  // The record shown before the lock, unless the titles filter now hides it.
  if (locked_index_ >= 0 && records_.TitleVisible(static_cast<std::size_t>(locked_index_))) {
    records_.ListCapClick(locked_index_);
    port_.SetEditorCaret(locked_caret_);
  }
  ShowStatus(port_, texts::kUnlocked);
  return Result::kOk;
}

}  // namespace vev::engine
