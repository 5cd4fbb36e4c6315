// The open book as a whole: start-up, the book list, opening, saving, creating, deleting,
// locking.
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <filesystem>

#include "crypto/fast_hash.h"
#include "crypto/mseq.h"
#include "engine/book_file.h"
#include "engine/book_read.h"
#include "engine/engine.h"
#include "engine/status_texts.h"
#include "engine/text_rules.h"
#include "format/book_layout.h"
#include "format/field_names.h"
#include "format/tag_fields.h"
#include "text/gb_codec.h"

namespace vev::engine {
namespace {

// Refuses book names (without ".vev") that would leave the book folder or that a file name
// cannot carry.
bool IsUsableFileName(std::string_view file_name) {
  if (file_name == "." || file_name == "..") return false;
  if (file_name.size() + 4 > NAME_MAX) return false;
  for (char c : file_name) {
    auto b = static_cast<unsigned char>(c);
    if (c == '/' || c == '\\' || b < 0x20 || b == 0x7F) return false;
  }
  return true;
}

bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

}  // namespace

Engine::Engine(WindowPort& port, std::string app_folder)
    : port_(port), app_folder_(std::move(app_folder)) {}

std::string Engine::ProgramFolder() {
  char buffer[PATH_MAX];
  ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer);
  if (n <= 0) return "./";
  std::string path(buffer, static_cast<std::size_t>(n));
  return path.substr(0, path.rfind('/') + 1);
}

void Engine::Status(std::string_view utf8_text) {
  port_.SetStatusText(text::BytesFromUtf8(utf8_text));
}

void Engine::ShowFileError(const char* utf8_what, const std::string& path) {
  port_.ShowError(text::BytesFromUtf8(utf8_what) + NameFromFileName(path));
}

void Engine::SetBookReady(bool ready) {
  book_ready_ = ready;
  port_.SetRecordMenuAutoPopup(ready);
  ShowRecordEditable();
}

// A strong book shows its key check, a classic one the key's fingerprint; both say which kind.
void Engine::ShowKeyFingerprints(const std::string& stored, FingerprintColour colour) {
  const bool strong = Kind() == BookKind::kStrong;
  const std::string kind = text::BytesFromUtf8(strong ? texts::kStrongKind : texts::kClassicKind);
  port_.ShowFingerprints(
      text::BytesFromUtf8(strong ? texts::kKeyCheck : texts::kKeyFingerprint) + KeyCheck() + kind,
      text::BytesFromUtf8(texts::kBookFingerprint) + stored + kind, colour);
}

BookKind Engine::Kind() const {
  return cipher_ ? cipher_->Kind() : BookKind::kClassic;
}

std::string Engine::KeyCheck() const {
  return cipher_ ? cipher_->KeyCheck() : crypto::FastHash16Hex(book_key_);
}

std::string Engine::SealField(std::string_view plain, std::size_t index, FieldKind kind) const {
  return cipher_->Seal(plain, index, kind);
}

// Every value was verified when the book was opened; one that fails later reads as empty.
std::string Engine::OpenField(std::string_view stored, std::size_t index, FieldKind kind) const {
  return cipher_->Open(stored, index, kind).value_or(std::string());
}

BookState Engine::State() const {
  if (book_ready_) return BookState::kReady;
  return book_read_ ? BookState::kLocked : BookState::kNoBook;
}

bool Engine::HasUnsavedChanges() const {
  return lines_changed_ || (modified_ && RecordSelected()) || TitleBoxPending() || InfoBoxPending();
}

void Engine::Startup(std::string book_folder, std::string_view password_box) {
  Startup(std::move(book_folder), password_box, {});
}

void Engine::Startup(std::string book_folder, std::string_view password_box,
                     std::string_view preferred_file, bool open_first) {
  book_lines_.clear();
  parent_lines_.clear();
  if (book_folder.empty()) book_folder = app_folder_;
  if (book_folder.empty() || book_folder.back() != '/') book_folder += '/';
  book_folder_ = std::move(book_folder);
  ShowRecordEditable();
  SetPassword(password_box);
  ScanBookFolder(book_folder_);
  if (book_names_.empty()) return;
  const auto preferred = std::find(book_files_.begin(), book_files_.end(), preferred_file);
  selected_book_row_ =
      preferred == book_files_.end() ? 0 : static_cast<int>(preferred - book_files_.begin());
  port_.ShowBookList(book_names_, selected_book_row_);
  if (open_first) (void)LoadBook(BookPathOfRow(selected_book_row_));
}

Result Engine::OpenBookFile(const std::string& path) {
  if (BookBusy()) return Result::kBusy;
  const std::filesystem::path file(path);
  std::error_code error;
  if (!std::filesystem::is_regular_file(file, error)) {
    Status(texts::kLoadFailed);
    return Result::kReadFailed;
  }
  std::string folder = file.parent_path().string();
  if (folder.empty()) folder = ".";
  if (folder.back() != '/') folder += '/';
  book_folder_ = folder;
  ScanBookFolder(book_folder_);
  const auto listed = std::find(book_files_.begin(), book_files_.end(), file.filename().string());
  selected_book_row_ =
      listed == book_files_.end() ? -1 : static_cast<int>(listed - book_files_.begin());
  port_.ShowBookList(book_names_, selected_book_row_);
  return LoadBook(path);
}

void Engine::ScanBookFolder(const std::string& folder) {
  book_files_ = ListBookFiles(folder);
  book_names_.clear();
  for (const std::string& file : book_files_)
    book_names_.push_back(NameFromFileName(FileStem(file)));
  selected_book_row_ = -1;
  port_.ShowBookList(book_names_, -1);
}

std::string Engine::BookPathOfRow(int row) const {
  if (row < 0 || static_cast<std::size_t>(row) >= book_files_.size()) return book_folder_ + ".vev";
  return book_folder_ + book_files_[static_cast<std::size_t>(row)];
}

Result Engine::LoadBook(const std::string& path, bool select_first) {
  if (BookBusy()) return Result::kBusy;
  return FinishLoadBook(ReadBook(BeginLoadBook(path)), select_first);
}

BookReadRequest Engine::BeginLoadBook(const std::string& path) {
  if (!BookBusy()) {
    titles_.clear();
    port_.ShowTitles(titles_);
    selected_title_row_ = -1;
    port_.SetEditorText({});
    port_.SetTitleBoxText({});
    port_.SetInfoBoxText({});
    book_lines_.clear();
    book_line_count_ = 0;
    modified_ = false;
    lines_changed_ = false;
    cur_index_ = -1;
    cur_header_.clear();
    cipher_.reset();
    locked_ = false;
    ShowRecordEditable();
    Status(texts::kLoading);
    book_path_ = path;
    store_.PrepareRead(path);
  }
  return {path, crypto::SecureBytes(password_.view()), password_generation_, identify_reads_,
          allow_costly_key_};
}

Result Engine::FinishLoadBook(BookRead read, bool select_first) {
  if (BookBusy()) return Result::kBusy;
  book_path_ = read.path;
  if (read.password_generation != password_generation_) {
    read = ReadBook({read.path, crypto::SecureBytes(password_.view()), password_generation_,
                     identify_reads_, allow_costly_key_});
  }
  book_read_ = read.read;
  store_.Adopt(read.identity);
  if (!book_read_) {
    Status(texts::kLoadFailed);
    SetBookReady(false);
    return Result::kReadFailed;
  }
  book_lines_ = std::move(read.lines);
  book_line_count_ = read.line_count;
  cipher_ = std::move(read.cipher);
  if (read.verdict != Verdict::kOk) return RejectBook(read.verdict);
  ShowKeyFingerprints(GetBookTag("KEYHASH"), FingerprintColour::kBlue);
  cap_max_len_ =
      format::ParseTagInt(book_lines_[0], "CAPMAXLEN").value_or(format::kDefaultCapMaxLen);
  // The titles were deciphered while the book was read.
  titles_ = std::move(read.titles);
  const bool recovered = OfferRecovery();
  SetBookReady(true);
  Status(texts::kLoaded);
  port_.ShowTitles(titles_);
  if (!titles_.empty() && select_first) SelectAndShow(0);
  if (recovered) Status(texts::kRecovered);
  return Result::kOk;
}

// A book that the key in force does not open, or that was changed behind the program's back.
Result Engine::RejectBook(Verdict verdict) {
  titles_.clear();
  ShowKeyFingerprints(GetBookTag("KEYHASH"), FingerprintColour::kRed);
  SetBookReady(false);
  if (verdict == Verdict::kWrongKey) {
    Status(texts::kKeyRejected);
    return Result::kLocked;
  }
  if (verdict == Verdict::kCostlyKey) {
    Status(texts::kCostlyKeyRefused);
    return Result::kCostlyKey;
  }
  Status(texts::kBookDamaged);
  return Result::kDamaged;
}

std::string Engine::GetBookTag(std::string_view name) const {
  if (book_lines_.empty()) return {};
  return format::GetTagValue(book_lines_[0], name);
}

void Engine::SelectBookRow(int row) {
  if (busy_) return;
  const bool valid = row >= 0 && static_cast<std::size_t>(row) < book_names_.size();
  selected_book_row_ = valid ? row : -1;
}

void Engine::SelBook() {
  if (BookBusy()) return;
  (void)LoadBook(BookPathOfRow(selected_book_row_));
}

void Engine::ApplyPassword(std::string_view password_box) {
  if (BookBusy()) return;
  if (password_box.size() > kMaxPasswordBytes) {
    Status(texts::kPasswordTooLong);
    return;
  }
  SetPassword(password_box);
  SelBook();
}

void Engine::SetPassword(std::string_view password) {
  if (busy_) return;
  book_key_ = crypto::DeriveBookKey(password);
  password_ = crypto::SecureBytes(password);
  ++password_generation_;
}

void Engine::OpenBook() {
  if (BookBusy()) return;
  const std::string path = port_.AskBookToOpen();
  if (!path.empty()) (void)OpenBookFile(path);
}

Result Engine::SaveBook() {
  BookSave save;
  if (Result begun = BeginSaveBook(save); begun != Result::kOk) return begun;
  return WriteSave(std::move(save));
}

Result Engine::WriteSave(BookSave save) {
  for (;;) {
    SaveStep step = FinishSaveBook(save, RunSaveJob(save.job));
    if (!step.next) return step.result;
    save = std::move(*step.next);
  }
}

// A locked book's lines are already sealed and stamped (Lock did it); without the key they are
// written as they are, and a book changed on disk is left as it is: reloading would need the key.
Result Engine::BeginSaveBook(BookSave& save) {
  if (BookBusy()) return Result::kBusy;
  if (locked_ ? !lines_changed_ : !book_ready_) {
    Status(texts::kNothingToSave);
    return Result::kNoBook;
  }
  if (!locked_) {
    CommitBoxes();
    if (modified_) CommitRecordBody();
    const std::string header(book_lines_[0]);
    cipher_->StampHeader(book_lines_);
    if (book_lines_[0] != header) MarkLinesChanged();
  }
  TakeSave(save);
  return Result::kOk;
}

void Engine::TakeSave(BookSave& save) {
  save = {store_.SaveJob(book_path_, book_lines_, /*overwrite=*/false), lines_version_};
  saving_ = true;
}

void Engine::SetBookTag(std::string_view name, std::string_view value) {
  if (book_lines_.empty()) return;
  std::string header(book_lines_[0]);
  format::SetTagValue(header, name, value);
  SetLine(0, std::move(header));
}

Result Engine::CreateBookFile(const std::string& path) {
  if (busy_) return Result::kBusy;
  format::Lines lines;
  if (new_books_strong_) {
    std::optional<NewStrongBook> book = MakeStrongBook(password_.view(), kdf_limits_);
    if (!book) return Result::kWriteFailed;
    lines.push_back(std::move(book->header));
    book->cipher->StampHeader(lines);
  } else {
    lines.push_back(format::NewBookHeader(crypto::FastHash16Hex(book_key_)));
  }
  const std::string bytes = format::JoinLines(lines);
  switch (CreateNewFile(path, bytes)) {
    case CreateOutcome::kCreated:
      return Result::kOk;
    case CreateOutcome::kExists:
      return Result::kExists;
    case CreateOutcome::kFailed:
      break;
  }
  return Result::kWriteFailed;
}

Result Engine::NewBook(std::string_view name_box_text) {
  if (BookBusy()) return Result::kBusy;
  const std::string name(TrimLowBytes(name_box_text));
  if (name.empty()) return Result::kBadName;
  const std::string file_name = FileNameFromName(name);
  if (!IsUsableFileName(file_name)) {
    Status(texts::kBadBookName);
    return Result::kBadName;
  }
  const std::string path = book_folder_ + file_name + ".vev";
  const Result created = CreateBookFile(path);
  if (created == Result::kExists) {
    Status(texts::kBookExists);
    return created;
  }
  if (created != Result::kOk) {
    port_.ShowError(text::BytesFromUtf8(texts::kNewBookFailed) + name);
    return created;
  }
  ScanBookFolder(book_folder_);
  selected_book_row_ = RowOfNewBook(file_name + ".vev", name);
  port_.ShowBookList(book_names_, selected_book_row_);
  SelBook();
  return Result::kOk;
}

// The file just written, found by its exact name: books whose names differ only in letter case
// are different files here. A name matched without letter case is the fallback.
int Engine::RowOfNewBook(const std::string& file_name, std::string_view name) const {
  const auto exact = std::find(book_files_.begin(), book_files_.end(), file_name);
  if (exact != book_files_.end()) return static_cast<int>(exact - book_files_.begin());
  for (std::size_t i = 0; i < book_names_.size(); ++i) {
    if (EqualsIgnoringAsciiCase(book_names_[i], name)) return static_cast<int>(i);
  }
  return -1;
}

void Engine::DelBook() {
  if (BookBusy()) return;
  if (!port_.AskYesNo(text::BytesFromUtf8(texts::kConfirmDelete),
                      text::BytesFromUtf8(texts::kAskCaption))) {
    return;
  }
  const std::string path = BookPathOfRow(selected_book_row_);
  if (!RemoveFile(path)) return;
  if (path == book_path_ && book_ready_) MarkLinesChanged();
  ScanBookFolder(book_folder_);
  Status(texts::kBookDeleted);
}

void Engine::Lock() {
  if (busy_ || rekeying_ || locked_ || !book_ready_) return;
  CommitBoxes();
  if (modified_) CommitRecordBody();
  // Unsaved lines are made whole for saving while the key is still here, and a recovery copy
  // keeps them should the program end before the book is unlocked.
  if (lines_changed_) {
    cipher_->StampHeader(book_lines_);
    (void)WriteRecoveryFile();
  }
  locked_index_ = cur_index_;
  locked_caret_ = port_.EditorCaret();
  for (std::string& title : titles_) crypto::Wipe(title);
  titles_.clear();
  port_.ShowTitles(titles_);
  port_.SetEditorText({});
  port_.SetTitleBoxText({});
  port_.SetInfoBoxText({});
  modified_ = false;
  cur_index_ = -1;
  selected_title_row_ = -1;
  ShowRecordEditable();
  cipher_.reset();
  password_ = crypto::SecureBytes();
  crypto::Wipe(book_key_);
  SetBookReady(false);
  locked_ = true;
  Status(texts::kLockedNow);
}

Result Engine::Unlock(std::string_view password) {
  if (busy_) return Result::kBusy;
  if (!locked_) return Result::kNoBook;
  OpenedCipher opened = password.size() > kMaxPasswordBytes
                            ? OpenedCipher{}
                            : CipherForBook(book_lines_[0], password, /*allow_costly_key=*/true);
  if (opened.verdict != Verdict::kOk) {
    Status(texts::kUnlockRefused);
    return Result::kLocked;
  }
  cipher_ = std::move(opened.cipher);
  SetPassword(password);
  std::optional<std::vector<std::string>> titles = OpenTitles(*cipher_, book_lines_);
  if (!titles) {
    Status(texts::kBookDamaged);
    return Result::kDamaged;
  }
  titles_ = std::move(*titles);
  locked_ = false;
  SetBookReady(true);
  port_.ShowTitles(titles_);
  ShowKeyFingerprints(GetBookTag("KEYHASH"), FingerprintColour::kBlue);
  if (locked_index_ >= 0 && static_cast<std::size_t>(locked_index_) < titles_.size()) {
    SelectAndShow(locked_index_);
    port_.SetEditorCaret(locked_caret_);
  }
  Status(texts::kUnlocked);
  return Result::kOk;
}

}  // namespace vev::engine
