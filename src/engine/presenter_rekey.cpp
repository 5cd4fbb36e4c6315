// The window's commands for a new key: a new password, or the upgrade of a classic book to a
// strong one. The ReKeyer keeps the running change; here pending edits are stored first and the
// outcome is told.
#include "crypto/sodium_box.h"
#include "engine/book_fields.h"
#include "engine/key_presenter.h"
#include "engine/presenter_output.h"
#include "engine/status_texts.h"

namespace vev::engine {

// Gives the open book a new key, either directly or in stages. ReKey changes the book in memory
// and writes no file. ChangePassword and UpgradeToStrong begin a BookReKey, run its job, let
// FinishReKey adopt the result into the book, and then write the save it prepared. Pending edits
// are committed before the job is made, so that it starts from the book as the user sees it.
// ReportReKey turns the result of adopting into a status text.
Result KeyPresenter::ReKey(std::string_view new_password) {
  if (state_.Busy()) return Result::kBusy;
  if (RefusedInBackupView(port_, state_)) return Result::kRefused;
  if (!book_.Ready()) return Result::kNoBook;
  records_.CommitPending();
  return ReportReKey(ReKeyBook(book_, ReKeyJobFor(book_, new_password)), ReKeyOutcome::kDone, {});
}

Result KeyPresenter::UpgradeToStrong() {
  BookReKey rekey;
  if (Result begun = BeginUpgrade(rekey); begun != Result::kOk) return begun;
  BookSave save;
  if (Result done = FinishReKey(rekey, RunReKey(rekey.job), save); done != Result::kOk) {
    return done;
  }
  // The book already has its new key here, so a failed or declined write leaves the change in
  // memory only.
  return saving_.WriteSave(std::move(save));
}

Result KeyPresenter::ChangePassword(std::string_view current, std::string_view fresh) {
  BookReKey rekey;
  if (Result begun = BeginChangePassword(current, fresh, rekey); begun != Result::kOk) {
    return begun;
  }
  BookSave save;
  if (Result done = FinishReKey(rekey, RunReKey(rekey.job), save); done != Result::kOk) {
    return done;
  }
  return saving_.WriteSave(std::move(save));
}

// Refusals that need no key come before CommitPending, so a password that is too long leaves
// pending edits as they were. The caller keeps rekey for FinishReKey, which matches the result
// against it.
Result KeyPresenter::BeginChangePassword(std::string_view current, std::string_view fresh,
                                         BookReKey& rekey) {
  if (state_.Busy()) return Result::kBusy;
  if (RefusedInBackupView(port_, state_)) return Result::kRefused;
  if (!book_.Ready()) return Result::kNoBook;
  if (fresh.size() > Book::kMaxPasswordBytes) {
    ShowStatus(port_, texts::kPasswordTooLong);
    return Result::kBadName;
  }
  records_.CommitPending();
  if (Result begun = rekeyer_.BeginChange(book_, current, fresh, rekey); begun != Result::kOk) {
    return begun;
  }
  rekey.saved_text = texts::kPasswordChanged;
  return Result::kOk;
}

Result KeyPresenter::BeginUpgrade(BookReKey& rekey, std::optional<std::string_view> fresh) {
  if (state_.Busy()) return Result::kBusy;
  if (RefusedInBackupView(port_, state_)) return Result::kRefused;
  if (!book_.Ready()) return Result::kNoBook;
  if (KindOf(book_) == BookKind::kStrong) return Result::kWrongKind;
  records_.CommitPending();
  if (fresh && fresh->size() > Book::kMaxPasswordBytes) {
    ShowStatus(port_, texts::kPasswordTooLong);
    return Result::kBadName;
  }
  const Result begun = rekeyer_.BeginUpgrade(book_, state_.book_path, shelf_.KdfLimits(), rekey);
  if (begun != Result::kOk) return begun;
  // Set after the ReKeyer has filled the job, replacing the password there. A fresh password that
  // is present but empty replaces it too; only an absent one leaves the job as it was.
  if (fresh) rekey.job.fresh = crypto::SecureBytes(*fresh);
  rekey.saved_text = texts::kUpgraded;
  return Result::kOk;
}

// The comparison takes the same time wherever the passwords differ, so timing does not tell how
// much matched.
bool KeyPresenter::IsCurrentPassword(std::string_view password) const {
  return book_.Ready() && crypto::EqualInConstantTime(password, book_.Password());
}

// On success state_.saving is set, so the caller must carry the save through to its finish, or
// Busy() stays true and later commands are refused.
Result KeyPresenter::FinishReKey(const BookReKey& rekey, ReKeyDone done, BookSave& save) {
  // Cancelled meanwhile, or another re-keying's result.
  if (!rekeyer_.End(rekey)) return Result::kCancelled;
  // Copied out first, because done is moved into AdoptReKey.
  const ReKeyOutcome outcome = done.outcome;
  const Result adopted =
      ReportReKey(AdoptReKey(book_, rekey, std::move(done)), outcome, rekey.job.classic_copy_path);
  if (adopted != Result::kOk) return adopted;
  // The new lines were stamped on the worker; stamping a strong book again would read all of it
  // on this thread.
  if (state_.modified || records_.HasPendingEdit()) {
    if (Result begun = saving_.BeginSaveBook(save); begun != Result::kOk) return begun;
  } else {
    saving_.TakeSave(save);
  }
  // Set last, since both branches go through TakeSave, which resets the whole save.
  save.saved_text = rekey.saved_text;
  return Result::kOk;
}

// Tells the user only if a change was running. A result that arrives afterwards is turned away by
// End in FinishReKey.
void KeyPresenter::CancelReKey() {
  if (rekeyer_.Cancel()) ShowStatus(port_, texts::kReKeyCancelled);
}

// The status says what a change of key came to; the current record's header is the new one.
Result KeyPresenter::ReportReKey(Result adopted, ReKeyOutcome outcome,
                                 const std::string& copy_path) {
  switch (adopted) {
    case Result::kOk:
      break;
    case Result::kLocked:
      ShowStatus(port_, texts::kCurrentPasswordWrong);
      return adopted;
    case Result::kWriteFailed:
      // Here the copy of the classic book could not be written, so the message names that path
      // rather than the book.
      if (outcome == ReKeyOutcome::kCopyFailed) {
        ShowFileError(port_, texts::kWriteFailed, copy_path);
      } else {
        ShowStatus(port_, texts::kSaveFailed);
      }
      return adopted;
    case Result::kDamaged:
      ShowStatus(port_, texts::kBookDamaged);
      return adopted;
    case Result::kCancelled:
      ShowStatus(port_, texts::kReKeyCancelled);
      return adopted;
    default:
      ShowStatus(port_, texts::kReKeyOutdated);
      return adopted;
  }
  // The header held from before belongs to the old key, and a later title or info edit would start
  // from it.
  if (records_.RecordSelected())
    state_.cur_header = HeaderOf(book_, static_cast<std::size_t>(state_.cur_index));
  ShowKeyFingerprints(port_, book_, FingerprintColour::kBlue);
  return Result::kOk;
}

}  // namespace vev::engine
