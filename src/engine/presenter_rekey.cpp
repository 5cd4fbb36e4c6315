// The window's commands for a new key: a new password, or the upgrade of a classic book to a
// strong one. The ReKeyer keeps the running change; here pending edits are stored first and the
// outcome is told.
#include "engine/record_presenter.h"
#include "engine/status_texts.h"

namespace vev::engine {

Result RecordPresenter::ReKey(std::string_view new_password) {
  if (Busy()) return Result::kBusy;
  if (RefusedInBackupView()) return Result::kRefused;
  if (!book_.Ready()) return Result::kNoBook;
  CommitPending();
  return ReportReKey(ReKeyBook(book_, ReKeyJobFor(book_, new_password)), ReKeyOutcome::kDone, {});
}

Result RecordPresenter::UpgradeToStrong() {
  BookReKey rekey;
  if (Result begun = BeginUpgrade(rekey); begun != Result::kOk) return begun;
  BookSave save;
  if (Result done = FinishReKey(rekey, RunReKey(rekey.job), save); done != Result::kOk) {
    return done;
  }
  return WriteSave(std::move(save));
}

Result RecordPresenter::ChangePassword(std::string_view current, std::string_view fresh) {
  BookReKey rekey;
  if (Result begun = BeginChangePassword(current, fresh, rekey); begun != Result::kOk) {
    return begun;
  }
  BookSave save;
  if (Result done = FinishReKey(rekey, RunReKey(rekey.job), save); done != Result::kOk) {
    return done;
  }
  return WriteSave(std::move(save));
}

Result RecordPresenter::BeginChangePassword(std::string_view current, std::string_view fresh,
                                            BookReKey& rekey) {
  if (Busy()) return Result::kBusy;
  if (RefusedInBackupView()) return Result::kRefused;
  if (!book_.Ready()) return Result::kNoBook;
  if (fresh.size() > kMaxPasswordBytes) {
    Status(texts::kPasswordTooLong);
    return Result::kBadName;
  }
  CommitPending();
  if (Result begun = rekeyer_.BeginChange(book_, current, fresh, rekey); begun != Result::kOk) {
    return begun;
  }
  rekey.saved_text = texts::kPasswordChanged;
  return Result::kOk;
}

Result RecordPresenter::BeginUpgrade(BookReKey& rekey) {
  if (Busy()) return Result::kBusy;
  if (RefusedInBackupView()) return Result::kRefused;
  if (!book_.Ready()) return Result::kNoBook;
  if (book_.Kind() == BookKind::kStrong) return Result::kWrongKind;
  CommitPending();
  const Result begun = rekeyer_.BeginUpgrade(book_, book_path_, shelf_.KdfLimits(), rekey);
  if (begun != Result::kOk) return begun;
  rekey.saved_text = texts::kUpgraded;
  return Result::kOk;
}

Result RecordPresenter::FinishReKey(const BookReKey& rekey, ReKeyDone done, BookSave& save) {
  // Cancelled meanwhile, or another re-keying's result.
  if (!rekeyer_.End(rekey)) return Result::kCancelled;
  const ReKeyOutcome outcome = done.outcome;
  const Result adopted =
      ReportReKey(AdoptReKey(book_, rekey, std::move(done)), outcome, rekey.job.classic_copy_path);
  if (adopted != Result::kOk) return adopted;
  // The new lines were stamped on the worker; stamping a strong book again would read all of it
  // on this thread.
  if (modified_ || TitleBoxPending() || InfoBoxPending()) {
    if (Result begun = BeginSaveBook(save); begun != Result::kOk) return begun;
  } else {
    TakeSave(save);
  }
  save.saved_text = rekey.saved_text;
  return Result::kOk;
}

void RecordPresenter::CancelReKey() {
  if (rekeyer_.Cancel()) Status(texts::kReKeyCancelled);
}

// The status says what a change of key came to; the current record's header is the new one.
Result RecordPresenter::ReportReKey(Result adopted, ReKeyOutcome outcome,
                                    const std::string& copy_path) {
  switch (adopted) {
    case Result::kOk:
      break;
    case Result::kLocked:
      Status(texts::kCurrentPasswordWrong);
      return adopted;
    case Result::kWriteFailed:
      if (outcome == ReKeyOutcome::kCopyFailed) {
        ShowFileError(texts::kWriteFailed, copy_path);
      } else {
        Status(texts::kSaveFailed);
      }
      return adopted;
    case Result::kDamaged:
      Status(texts::kBookDamaged);
      return adopted;
    case Result::kCancelled:
      Status(texts::kReKeyCancelled);
      return adopted;
    default:
      Status(texts::kReKeyOutdated);
      return adopted;
  }
  if (RecordSelected()) cur_header_ = book_.Header(static_cast<std::size_t>(cur_index_));
  ShowKeyFingerprints(book_.Tag("KEYHASH"), FingerprintColour::kBlue);
  return Result::kOk;
}

// What the boxes and the editor hold is stored, as leaving them would store it.
void RecordPresenter::CommitPending() {
  CommitBoxes();
  if (modified_) CommitRecordBody();
}

}  // namespace vev::engine
