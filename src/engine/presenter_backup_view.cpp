// Earlier versions of the open book, shown as read-only views and restored on request.
#include "engine/backup_presenter.h"
#include "engine/book_backups.h"
#include "engine/book_fields.h"
#include "engine/book_file.h"
#include "engine/presenter_output.h"
#include "engine/status_texts.h"
#include "format/book_layout.h"
#include "text/gb_codec.h"

namespace vev::engine {
namespace {

// Without a slash rfind gives npos, and npos + 1 wraps to 0, so the whole path is returned.
std::string FileNameOf(const std::string& path) {
  return path.substr(path.rfind('/') + 1);
}

const char* BackupNotOpened(Result read) {
  switch (read) {
    case Result::kLocked:
      return texts::kBackupKeyRejected;
    case Result::kCostlyKey:
      return texts::kCostlyKeyRefused;
    case Result::kDamaged:
      return texts::kBookDamaged;
    default:
      break;
  }
  return texts::kLoadFailed;
}

}  // namespace

BackupPresenter::BackupPresenter(WindowPort& port, Book& book, PresenterState& state,
                                 RecordPresenter& records, RecoveryPresenter& recovery)
    : port_(port), book_(book), state_(state), records_(records), recovery_(recovery) {}

// A backup whose lines cannot be read is still listed, with 0 records.
std::vector<BackupPresenter::Backup> BackupPresenter::Backups() const {
  std::vector<Backup> backups;
  if (state_.book_path.empty()) return backups;
  for (const BackupEntry& entry : ListBackups(state_.book_path)) {
    format::Lines lines;
    const std::size_t records =
        ReadBookLines(entry.path, lines) ? format::RecordCountOf(lines.size()) : 0;
    backups.push_back({entry.path, entry.file_name, entry.time, entry.size, records});
  }
  return backups;
}

// Begin, read and finish in one call. The steps are separate so that ReadBook, which needs only
// the request, can run between the other two.
Result BackupPresenter::OpenBackup(const std::string& backup_path,
                                   std::optional<std::string_view> password) {
  BookReadRequest request;
  if (const Result begun = BeginOpenBackup(backup_path, password, request); begun != Result::kOk) {
    return begun;
  }
  return FinishOpenBackup(request, ReadBook(request));
}

// Only fills in the request; the shown book stays as it is. While a backup is already viewed, the
// password and key come from the live book behind it, not from the view.
Result BackupPresenter::BeginOpenBackup(const std::string& backup_path,
                                        std::optional<std::string_view> password,
                                        BookReadRequest& request) {
  if (state_.Busy()) return Result::kBusy;
  if (!book_.Ready()) return Result::kNoBook;
  if (password && password->size() > Book::kMaxPasswordBytes) {
    ShowStatus(port_, texts::kPasswordTooLong);
    return Result::kLocked;
  }
  // Read on its own: a version saved before a password change has its own header and key.
  const Book& live = state_.ViewingBackup() ? *live_book_ : book_;
  Book view;
  view.SetPassword(password ? *password : live.Password());
  request = ReadRequestFor(view, backup_path, /*identify=*/false, state_.allow_costly_key);
  // Saved under the same key (no password change since): nothing to derive.
  if (!password) request.known_cipher = live.KeyOfPassword();
  return Result::kOk;
}

// Checks the state again, since it may have changed after BeginOpenBackup. The backup is adopted
// into a local Book first, so a failure leaves the shown book and any current view in place.
Result BackupPresenter::FinishOpenBackup(const BookReadRequest& request, BookRead read) {
  if (state_.Busy()) return Result::kBusy;
  if (!book_.Ready()) return Result::kNoBook;
  const std::string& backup_path = request.path;
  Book view;
  view.SetPassword(request.password.view());
  // This view is a different Book from the one the request was made from, so the read takes on
  // this one's password generation before it is adopted.
  read.password_generation = view.PasswordGeneration();
  const Result adopted = view.Adopt(std::move(read));
  if (adopted != Result::kOk) {
    ShowStatus(port_, BackupNotOpened(adopted));
    return adopted;
  }
  // When one backup is opened from another, only the view is replaced. live_book_ must keep the
  // real book, and live_index_ and live_caret_ the place in it.
  if (state_.ViewingBackup()) {
    book_.Clear();
  } else {
    // What is pending goes into the book behind the view, and to its recovery file.
    records_.CommitPending();
    (void)recovery_.WriteRecoveryFile();
    // Index and caret are taken before ForgetRecord and the new titles change what is current, and
    // the pending edit is committed before book_ is moved away.
    live_index_ = state_.cur_index;
    live_caret_ = port_.EditorCaret();
    live_book_ = std::make_unique<Book>(std::move(book_));
  }
  // book_ is a reference, so the view is moved into the same object that others refer to, and the
  // live book waits in live_book_.
  book_ = std::move(view);
  state_.viewed_backup = backup_path;
  state_.ForgetRecord();
  port_.ShowBackupView(FileNameOf(backup_path));
  port_.ShowTitles(book_.Titles());
  ShowKeyFingerprints(port_, book_, FingerprintColour::kBlue);
  records_.ListCapClick(records_.FirstVisibleFrom(0));
  ShowStatus(port_, std::string(texts::kBackupOpened) + FileNameOf(backup_path));
  return Result::kOk;
}

void BackupPresenter::CloseBackupView() {
  if (!state_.ViewingBackup()) return;
  ShowLiveBook();
  ShowStatus(port_, texts::kBackupClosed);
}

// The view goes (its texts wiped) and the book behind it is shown again.
void BackupPresenter::ShowLiveBook() {
  // Needs a live_book_, so callers check ViewingBackup first.
  book_.Clear();
  book_ = std::move(*live_book_);
  live_book_.reset();
  state_.viewed_backup.clear();
  state_.ForgetRecord();
  port_.ShowBackupView({});
  port_.ShowTitles(book_.Titles());
  ShowKeyFingerprints(port_, book_, FingerprintColour::kBlue);
  const bool same_row =
      live_index_ >= 0 && records_.TitleVisible(static_cast<std::size_t>(live_index_));
  // If the former row is hidden or there was none, -1 is passed and the caret is left alone.
  // Otherwise the caret is set after the click has brought the record back.
  records_.ListCapClick(same_row ? live_index_ : -1);
  if (same_row) port_.SetEditorCaret(live_caret_);
}

// Builds the complete new set of lines before the live book is touched, so a record that cannot be
// resealed leaves both the live book and the view as they were. The result is adopted as unsaved
// changes; nothing is written to the file here.
Result BackupPresenter::RestoreViewedBackup() {
  if (!state_.ViewingBackup()) return Result::kNoBook;
  if (state_.Busy()) return Result::kBusy;
  Book& live = *live_book_;
  // Both ciphers belong to books that ShowLiveBook clears or moves, so they are used only before
  // that call.
  const BookCipher& from = *book_.Cipher();
  const BookCipher& to = *live.Cipher();
  // The book's own header (its kind, key and identity), the version's records sealed under it.
  format::Lines lines;
  lines.push_back(std::string(live.Lines()[0]));
  for (std::size_t i = 0; i < book_.RecordCount(); ++i) {
    const bool has_body = HasBody(book_, i);
    // Each record keeps its index i under both ciphers. One without a body passes an empty text
    // and has_body false, and then adds only its header line below.
    std::optional<RecordLines> record =
        ResealRecord(HeaderOf(book_, i), has_body ? book_.Lines()[format::BodyLineOf(i)] : "",
                     has_body, from, i, to, i);
    if (!record) {
      ShowStatus(port_, texts::kBookDamaged);
      return Result::kDamaged;
    }
    lines.push_back(std::move(record->header));
    if (record->has_body) lines.push_back(std::move(record->body));
  }
  if (!live.AdoptUnsaved(StampedCopy(live, std::move(lines)))) {
    ShowStatus(port_, texts::kBookDamaged);
    return Result::kDamaged;
  }
  // Copied now because ShowLiveBook clears viewed_backup.
  const std::string name = FileNameOf(state_.viewed_backup);
  // The old index counted the records before the restore and may now mean another record or none.
  // With -1 ShowLiveBook restores neither row nor caret, and the first visible record is chosen
  // instead.
  live_index_ = -1;
  ShowLiveBook();
  records_.ListCapClick(records_.FirstVisibleFrom(0));
  ShowStatus(port_, std::string(texts::kBackupRestored) + name);
  return Result::kOk;
}

}  // namespace vev::engine
