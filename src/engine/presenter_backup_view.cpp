// Earlier versions of the open book, shown as read-only views and restored on request.
#include "engine/book_backups.h"
#include "engine/book_file.h"
#include "engine/record_presenter.h"
#include "engine/status_texts.h"
#include "format/book_layout.h"
#include "text/gb_codec.h"

namespace vev::engine {
namespace {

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

std::vector<RecordPresenter::Backup> RecordPresenter::Backups() const {
  std::vector<Backup> backups;
  if (book_path_.empty()) return backups;
  for (const BackupEntry& entry : ListBackups(book_path_)) {
    format::Lines lines;
    const std::size_t records =
        ReadBookLines(entry.path, lines) ? format::RecordCountOf(lines.size()) : 0;
    backups.push_back({entry.path, entry.file_name, entry.time, entry.size, records});
  }
  return backups;
}

Result RecordPresenter::OpenBackup(const std::string& backup_path,
                                   std::optional<std::string_view> password) {
  BookReadRequest request;
  if (const Result begun = BeginOpenBackup(backup_path, password, request); begun != Result::kOk) {
    return begun;
  }
  return FinishOpenBackup(request, ReadBook(request));
}

Result RecordPresenter::BeginOpenBackup(const std::string& backup_path,
                                        std::optional<std::string_view> password,
                                        BookReadRequest& request) {
  if (Busy()) return Result::kBusy;
  if (!book_.Ready()) return Result::kNoBook;
  if (password && password->size() > kMaxPasswordBytes) {
    Status(texts::kPasswordTooLong);
    return Result::kLocked;
  }
  // Read on its own: a version saved before a password change has its own header and key.
  const Book& live = ViewingBackup() ? *live_book_ : book_;
  Book view;
  view.SetPassword(password ? *password : live.Password());
  request = ReadRequestFor(view, backup_path, /*identify=*/false, allow_costly_key_);
  // Saved under the same key (no password change since): nothing to derive.
  if (!password) request.known_cipher = live.KeyOfPassword();
  return Result::kOk;
}

Result RecordPresenter::FinishOpenBackup(const BookReadRequest& request, BookRead read) {
  if (Busy()) return Result::kBusy;
  if (!book_.Ready()) return Result::kNoBook;
  const std::string& backup_path = request.path;
  Book view;
  view.SetPassword(request.password.view());
  read.password_generation = view.PasswordGeneration();
  const Result adopted = view.Adopt(std::move(read));
  if (adopted != Result::kOk) {
    Status(BackupNotOpened(adopted));
    return adopted;
  }
  if (ViewingBackup()) {
    book_.Clear();
  } else {
    // What is pending goes into the book behind the view, and to its recovery file.
    CommitBoxes();
    if (modified_) CommitRecordBody();
    (void)WriteRecoveryFile();
    live_index_ = cur_index_;
    live_caret_ = port_.EditorCaret();
    live_book_ = std::make_unique<Book>(std::move(book_));
  }
  book_ = std::move(view);
  viewed_backup_ = backup_path;
  cur_index_ = -1;
  selected_title_row_ = -1;
  cur_header_.clear();
  modified_ = false;
  port_.ShowBackupView(FileNameOf(backup_path));
  port_.ShowTitles(book_.Titles());
  ShowKeyFingerprints(book_.Tag("KEYHASH"), FingerprintColour::kBlue);
  SelectAndShow(FirstVisibleFrom(0));
  Status(std::string(texts::kBackupOpened) + FileNameOf(backup_path));
  return Result::kOk;
}

void RecordPresenter::CloseBackupView() {
  if (!ViewingBackup()) return;
  ShowLiveBook();
  Status(texts::kBackupClosed);
}

// The view goes (its texts wiped) and the book behind it is shown again.
void RecordPresenter::ShowLiveBook() {
  book_.Clear();
  book_ = std::move(*live_book_);
  live_book_.reset();
  viewed_backup_.clear();
  cur_index_ = -1;
  selected_title_row_ = -1;
  cur_header_.clear();
  modified_ = false;
  port_.ShowBackupView({});
  port_.ShowTitles(book_.Titles());
  ShowKeyFingerprints(book_.Tag("KEYHASH"), FingerprintColour::kBlue);
  const bool same_row = live_index_ >= 0 && TitleVisible(static_cast<std::size_t>(live_index_));
  SelectAndShow(same_row ? live_index_ : -1);
  if (same_row) port_.SetEditorCaret(live_caret_);
}

Result RecordPresenter::RestoreViewedBackup() {
  if (!ViewingBackup()) return Result::kNoBook;
  if (Busy()) return Result::kBusy;
  Book& live = *live_book_;
  const BookCipher& from = *book_.Cipher();
  const BookCipher& to = *live.Cipher();
  // The book's own header (its kind, key and identity), the version's records sealed under it.
  format::Lines lines;
  lines.push_back(std::string(live.Lines()[0]));
  for (std::size_t i = 0; i < book_.RecordCount(); ++i) {
    const bool has_body = book_.HasBody(i);
    std::optional<RecordLines> record =
        ResealRecord(book_.Header(i), has_body ? book_.Lines()[format::BodyLineOf(i)] : "",
                     has_body, from, i, to, i);
    if (!record) {
      Status(texts::kBookDamaged);
      return Result::kDamaged;
    }
    lines.push_back(std::move(record->header));
    if (record->has_body) lines.push_back(std::move(record->body));
  }
  if (!live.AdoptUnsaved(live.StampedCopy(std::move(lines)))) {
    Status(texts::kBookDamaged);
    return Result::kDamaged;
  }
  const std::string name = FileNameOf(viewed_backup_);
  live_index_ = -1;
  ShowLiveBook();
  SelectAndShow(FirstVisibleFrom(0));
  Status(std::string(texts::kBackupRestored) + name);
  return Result::kOk;
}

bool RecordPresenter::RefusedInBackupView() {
  if (!ViewingBackup()) return false;
  Status(texts::kBackupReadOnly);
  return true;
}

}  // namespace vev::engine
