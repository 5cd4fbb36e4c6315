// A new key for the open book: a new password, or the upgrade of a classic book to a strong one.
// The key derivations and the re-enciphering run between a Begin and a Finish, on a worker when
// the window asks; the command-line tool and ReKey run the same steps in one go.
#include "engine/engine.h"
#include "engine/status_texts.h"
#include "format/book_layout.h"
#include "format/field_names.h"
#include "format/tag_fields.h"

namespace vev::engine {

Result Engine::ReKey(std::string_view new_password) {
  BookReKey rekey;
  if (Result begun = BeginReKey(new_password, rekey); begun != Result::kOk) return begun;
  return AdoptReKey(rekey, RunReKey(rekey.job));
}

Result Engine::UpgradeToStrong() {
  BookReKey rekey;
  if (Result begun = BeginUpgrade(rekey); begun != Result::kOk) return begun;
  BookSave save;
  if (Result done = FinishReKey(rekey, RunReKey(rekey.job), save); done != Result::kOk) {
    return done;
  }
  return WriteSave(std::move(save));
}

Result Engine::ChangePassword(std::string_view current, std::string_view fresh) {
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

// A new password keeps the book's kind and, for a strong book, its cost limits.
Result Engine::BeginReKey(std::string_view fresh, BookReKey& rekey) {
  if (Busy()) return Result::kBusy;
  if (!book_.Ready()) return Result::kNoBook;
  CommitBoxes();
  if (modified_) CommitRecordBody();
  rekey.job = book_.ReKeyJobFor(fresh);
  rekey.lines_version = book_.Version();
  rekey.password_generation = book_.PasswordGeneration();
  rekey.saved_text = texts::kPasswordChanged;
  return Result::kOk;
}

Result Engine::BeginChangePassword(std::string_view current, std::string_view fresh,
                                   BookReKey& rekey) {
  if (Busy()) return Result::kBusy;
  if (!book_.Ready()) return Result::kNoBook;
  if (fresh.size() > kMaxPasswordBytes) {
    Status(texts::kPasswordTooLong);
    return Result::kBadName;
  }
  if (Result begun = BeginReKey(fresh, rekey); begun != Result::kOk) return begun;
  rekey.job.current = crypto::SecureBytes(current);
  rekey.serial = ++rekey_serial_;
  rekeying_ = true;
  return Result::kOk;
}

Result Engine::BeginUpgrade(BookReKey& rekey) {
  if (Busy()) return Result::kBusy;
  if (!book_.Ready()) return Result::kNoBook;
  if (Kind() == BookKind::kStrong) return Result::kWrongKind;
  if (Result begun = BeginReKey(book_.Password(), rekey); begun != Result::kOk) return begun;
  ReKeyJob& job = rekey.job;
  job.kind = BookKind::kStrong;
  job.limits = kdf_limits_;
  job.cap_max_len = GetBookTag(format::kCapMaxLenTag);
  job.book_path = book_path_;
  job.classic_copy_path = BackupPathOf(book_path_);
  rekey.saved_text = texts::kUpgraded;
  rekey.serial = ++rekey_serial_;
  rekeying_ = true;
  return Result::kOk;
}

Result Engine::FinishReKey(const BookReKey& rekey, ReKeyDone done, BookSave& save) {
  // Cancelled meanwhile, or another re-keying's result.
  if (!rekeying_ || rekey.serial != rekey_serial_) return Result::kCancelled;
  rekeying_ = false;
  if (Result adopted = AdoptReKey(rekey, std::move(done)); adopted != Result::kOk) return adopted;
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

void Engine::CancelReKey() {
  if (!rekeying_) return;
  rekeying_ = false;
  Status(texts::kReKeyCancelled);
}

// The new lines replace the book's only when nothing changed the book or the key in force since
// the copy was taken.
Result Engine::AdoptReKey(const BookReKey& rekey, ReKeyDone done) {
  switch (done.outcome) {
    case ReKeyOutcome::kDone:
      break;
    case ReKeyOutcome::kCurrentWrong:
      Status(texts::kCurrentPasswordWrong);
      return Result::kLocked;
    case ReKeyOutcome::kNoKey:
      Status(texts::kSaveFailed);
      return Result::kWriteFailed;
    case ReKeyOutcome::kDamaged:
      Status(texts::kBookDamaged);
      return Result::kDamaged;
    case ReKeyOutcome::kCopyFailed:
      ShowFileError(texts::kWriteFailed, rekey.job.classic_copy_path);
      return Result::kWriteFailed;
    case ReKeyOutcome::kCancelled:
      Status(texts::kReKeyCancelled);
      return Result::kCancelled;
  }
  if (!book_.AdoptReKey(std::move(done), rekey.job.from, rekey.lines_version,
                        rekey.password_generation, rekey.job.fresh.view())) {
    Status(texts::kReKeyOutdated);
    return Result::kBusy;
  }
  if (RecordSelected()) cur_header_ = book_.Header(static_cast<std::size_t>(cur_index_));
  ShowKeyFingerprints(GetBookTag("KEYHASH"), FingerprintColour::kBlue);
  return Result::kOk;
}

}  // namespace vev::engine
