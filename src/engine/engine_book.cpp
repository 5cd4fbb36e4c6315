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
  // The 4 is the length of ".vev", counted in bytes: where NAME_MAX is 255, a name of 251 bytes
  // passes and one of 252 is refused.
  if (file_name.size() + 4 > NAME_MAX) return false;
  for (char c : file_name) {
    // char may be signed, and then a byte such as 0xC4 would count as negative and fall below
    // 0x20. Without the cast, names with non-ASCII characters would be refused as control
    // characters.
    auto b = static_cast<unsigned char>(c);
    if (c == '/' || c == '\\' || b < 0x20 || b == 0x7F) return false;
  }
  return true;
}

// Folds only A to Z, by adding 32 ('A' 65 becomes 'a' 97). Other bytes must match exactly, so the
// result does not depend on the locale.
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

// readlink writes no terminating zero, so the path is built from the returned length. The last
// slash is kept, so "/opt/vev/vev" gives "/opt/vev/" and a file name can be appended directly; if
// the link cannot be read, the current folder stands in.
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

// The message is converted before the file name is appended, so both halves reach the window in
// the same encoding.
void Engine::ShowFileError(const char* utf8_what, const std::string& path) {
  port_.ShowError(text::BytesFromUtf8(utf8_what) + NameFromFileName(path));
}

// ShowRecordEditable looks at the selected record, so cur_index_ must be up to date before this
// call. BeginLoadBook and Lock reset it first for that reason.
void Engine::SetBookReady(bool ready) {
  port_.SetRecordMenuAutoPopup(ready);
  ShowRecordEditable();
}

// A strong book shows its key check, a classic one the key's fingerprint; both say which kind.
void Engine::ShowKeyFingerprints(const std::string& stored, FingerprintColour colour) {
  // The callers pass the book's KEYHASH tag as stored: in blue once the key has opened the book,
  // in red when RejectBook turns it away.
  const bool strong = Kind() == BookKind::kStrong;
  const std::string kind = text::BytesFromUtf8(strong ? texts::kStrongKind : texts::kClassicKind);
  port_.ShowFingerprints(
      text::BytesFromUtf8(strong ? texts::kKeyCheck : texts::kKeyFingerprint) + KeyCheck() + kind,
      text::BytesFromUtf8(texts::kBookFingerprint) + stored + kind, colour);
}

BookKind Engine::Kind() const {
  return book_.Kind();
}

std::string Engine::KeyCheck() const {
  return book_.KeyCheck();
}

BookState Engine::State() const {
  return book_.State();
}

// Edits can wait in three places: in the book's lines, in the editor (modified_) and in the title
// and info boxes. Editor text counts only while a record is selected, because CommitRecordBody has
// nowhere to put it otherwise.
bool Engine::HasUnsavedChanges() const {
  return book_.Changed() || (modified_ && RecordSelected()) || TitleBoxPending() ||
         InfoBoxPending();
}

void Engine::Startup(std::string book_folder, std::string_view password_box) {
  Startup(std::move(book_folder), password_box, {});
}

void Engine::Startup(std::string book_folder, std::string_view password_box,
                     std::string_view preferred_file, bool open_first) {
  book_.Clear();
  if (book_folder.empty()) book_folder = app_folder_;
  // Emptiness is tested first because back() is undefined on an empty string. The closing slash is
  // needed by BookPathOfRow, which joins folder and file name without adding one.
  if (book_folder.empty() || book_folder.back() != '/') book_folder += '/';
  book_folder_ = std::move(book_folder);
  ShowRecordEditable();
  // Must come before LoadBook below, which opens the book with the password in force.
  SetPassword(password_box);
  ScanBookFolder(book_folder_);
  if (book_names_.empty()) return;
  // The match is on the exact file name, extension included. A preferred file that is no longer in
  // the folder falls back to row 0.
  const auto preferred = std::find(book_files_.begin(), book_files_.end(), preferred_file);
  selected_book_row_ =
      preferred == book_files_.end() ? 0 : static_cast<int>(preferred - book_files_.begin());
  port_.ShowBookList(book_names_, selected_book_row_);
  // The result can be dropped because loading reports its outcome in the status line. Without
  // open_first the row is only highlighted.
  if (open_first) (void)LoadBook(BookPathOfRow(selected_book_row_));
}

Result Engine::OpenBookFile(const std::string& path) {
  if (Busy()) return Result::kBusy;
  const std::filesystem::path file(path);
  std::error_code error;
  // The error_code form does not throw, so a missing or unreachable path simply counts as no
  // regular file. Returning here leaves the folder, the list and the open book as they were.
  if (!std::filesystem::is_regular_file(file, error)) {
    Status(texts::kLoadFailed);
    return Result::kReadFailed;
  }
  // A bare "a.vev" has no parent and becomes "./", while "/a.vev" has the parent "/", which
  // already ends in a slash.
  std::string folder = file.parent_path().string();
  if (folder.empty()) folder = ".";
  if (folder.back() != '/') folder += '/';
  book_folder_ = folder;
  ScanBookFolder(book_folder_);
  // A file that the scan does not list gets row -1, so no row is highlighted, but it is still
  // opened by its path.
  const auto listed = std::find(book_files_.begin(), book_files_.end(), file.filename().string());
  selected_book_row_ =
      listed == book_files_.end() ? -1 : static_cast<int>(listed - book_files_.begin());
  port_.ShowBookList(book_names_, selected_book_row_);
  return LoadBook(path);
}

// Keeps book_files_ and book_names_ parallel: row i means the same book in both. A scan may shift
// the rows, so it drops the selection, and callers that want one must look up the row again
// afterwards.
void Engine::ScanBookFolder(const std::string& folder) {
  book_files_ = ListBookFiles(folder);
  book_names_.clear();
  for (const std::string& file : book_files_)
    book_names_.push_back(NameFromFileName(FileStem(file)));
  selected_book_row_ = -1;
  port_.ShowBookList(book_names_, -1);
}

// A row outside the list gives the folder followed by a bare ".vev" instead of an index past the
// end.
std::string Engine::BookPathOfRow(int row) const {
  if (row < 0 || static_cast<std::size_t>(row) >= book_files_.size()) return book_folder_ + ".vev";
  return book_folder_ + book_files_[static_cast<std::size_t>(row)];
}

// Runs the three stages in one go: BeginLoadBook clears the window and builds the request,
// ReadBook works from that request, and FinishLoadBook adopts what was read. Busy is tested here
// because BeginLoadBook returns a request even when busy, leaving the open book alone.
Result Engine::LoadBook(const std::string& path, bool select_first) {
  if (Busy()) return Result::kBusy;
  return FinishLoadBook(ReadBook(BeginLoadBook(path)), select_first);
}

BookReadRequest Engine::BeginLoadBook(const std::string& path) {
  if (!Busy()) {
    book_.Clear();
    port_.ShowTitles(book_.Titles());
    selected_title_row_ = -1;
    port_.SetEditorText({});
    port_.SetTitleBoxText({});
    port_.SetInfoBoxText({});
    // Cleared after the editor is emptied, so that a change notice raised by SetEditorText cannot
    // leave the new book marked as edited.
    modified_ = false;
    cur_index_ = -1;
    cur_header_.clear();
    SetBookReady(false);
    loading_ = true;
    // The flag concerns the book open before; left set, it would make BeginSaveBook refuse the new
    // one.
    book_deleted_ = false;
    Status(texts::kLoading);
    book_path_ = path;
    store_.PrepareRead(path);
  }
  return book_.ReadRequest(path, identify_reads_, allow_costly_key_);
}

Result Engine::FinishLoadBook(BookRead read, bool select_first) {
  // Tests the two flags instead of Busy(), since loading_ is normally still set by BeginLoadBook
  // and is cleared only here.
  if (saving_ || rekeying_) return Result::kBusy;
  loading_ = false;
  book_path_ = read.path;
  // The password was changed while the file was being read, so the result belongs to the old one.
  // The file is read again with the password now in force.
  if (read.password_generation != book_.PasswordGeneration()) {
    read = ReadBook(book_.ReadRequest(read.path, identify_reads_, allow_costly_key_));
  }
  store_.Adopt(read.identity);
  const Result adopted = book_.Adopt(std::move(read));
  // An unreadable file is reported without touching the fingerprints; the other failures go
  // through RejectBook, which shows them in red.
  if (adopted == Result::kReadFailed) {
    Status(texts::kLoadFailed);
    SetBookReady(false);
    return adopted;
  }
  if (adopted != Result::kOk) return RejectBook(adopted);
  ShowKeyFingerprints(GetBookTag("KEYHASH"), FingerprintColour::kBlue);
  // Runs before the titles are sent, so what it changes in the book appears in the list. The
  // answer is kept until the end because SelectAndShow sets status texts of its own, which would
  // cover kRecovered.
  const bool recovered = OfferRecovery();
  SetBookReady(true);
  Status(texts::kLoaded);
  port_.ShowTitles(book_.Titles());
  if (!book_.Titles().empty() && select_first) SelectAndShow(0);
  if (recovered) Status(texts::kRecovered);
  return Result::kOk;
}

// A book that the key in force does not open, or that was changed behind the program's back.
Result Engine::RejectBook(Result verdict) {
  ShowKeyFingerprints(GetBookTag("KEYHASH"), FingerprintColour::kRed);
  SetBookReady(false);
  if (verdict == Result::kLocked) {
    Status(texts::kKeyRejected);
    return Result::kLocked;
  }
  if (verdict == Result::kCostlyKey) {
    Status(texts::kCostlyKeyRefused);
    return Result::kCostlyKey;
  }
  // A verdict other than the two above is reported as damage, whatever its own code was.
  Status(texts::kBookDamaged);
  return Result::kDamaged;
}

std::string Engine::GetBookTag(std::string_view name) const {
  return book_.Tag(name);
}

// Only marks the row; SelBook does the loading. A row outside the list becomes -1.
void Engine::SelectBookRow(int row) {
  const bool valid = row >= 0 && static_cast<std::size_t>(row) < book_names_.size();
  selected_book_row_ = valid ? row : -1;
}

void Engine::SelBook() {
  if (Busy()) return;
  (void)LoadBook(BookPathOfRow(selected_book_row_));
}

// An accepted password takes effect by loading the selected book again. One that is too long
// leaves the open book as it is.
void Engine::ApplyPassword(std::string_view password_box) {
  if (Busy()) return;
  if (SetPassword(password_box)) SelBook();
}

// The limit counts bytes, and a password of exactly kMaxPasswordBytes is accepted. On refusal the
// previous password stays in force.
bool Engine::SetPassword(std::string_view password) {
  if (password.size() > kMaxPasswordBytes) {
    Status(texts::kPasswordTooLong);
    return false;
  }
  book_.SetPassword(password);
  return true;
}

void Engine::OpenBook() {
  if (Busy()) return;
  const std::string path = port_.AskBookToOpen();
  if (!path.empty()) (void)OpenBookFile(path);
}

Result Engine::SaveBook() {
  BookSave save;
  if (Result begun = BeginSaveBook(save); begun != Result::kOk) return begun;
  return WriteSave(std::move(save));
}

// Finishing one write may ask for another: FinishSaveBook then hands back the next job, and the
// loop runs it. The result counts only once no job follows.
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
  if (Busy()) return Result::kBusy;
  if (book_deleted_) {
    Status(texts::kBookDeleted);
    return Result::kNoBook;
  }
  // A locked book is written only if it holds changes, while an unlocked one needs only to be
  // ready and so can be saved unchanged.
  if (book_.Locked() ? !book_.Changed() : !book_.Ready()) {
    Status(texts::kNothingToSave);
    return Result::kNoBook;
  }
  if (!book_.Locked()) {
    // The stamp comes last, because both commits can still alter the lines it is made for.
    CommitBoxes();
    if (modified_) CommitRecordBody();
    book_.StampHeader();
  }
  TakeSave(save);
  return Result::kOk;
}

// Lines and version are taken together, so the job stays tied to the state of the book it was made
// from. saving_ then keeps FinishLoadBook from replacing the book while the write is under way.
void Engine::TakeSave(BookSave& save) {
  save = {store_.SaveJob(book_path_, book_.Lines(), /*overwrite=*/false), book_.Version()};
  saving_ = true;
}

Result Engine::CreateBookFile(const std::string& path) {
  // The qualifier picks the free function; an unqualified call would find this member first and
  // not compile. The new book gets the password now in force.
  return engine::CreateBookFile(path, book_.Password(), new_books_strong_, kdf_limits_);
}

Result Engine::NewBook(std::string_view name_box_text) {
  if (Busy()) return Result::kBusy;
  const std::string name(TrimLowBytes(name_box_text));
  if (name.empty()) return Result::kBadName;
  const std::string file_name = FileNameFromName(name);
  // Checked after the conversion, because the length limit and the forbidden characters apply to
  // the name as it will stand on disk.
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
  // The scan resets the selected row, so the new book's row is looked up only afterwards. The kOk
  // below stands for the creation; the outcome of loading is left to the status line.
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
  if (Busy()) return;
  if (!port_.AskYesNo(text::BytesFromUtf8(texts::kConfirmDelete),
                      text::BytesFromUtf8(texts::kAskCaption))) {
    return;
  }
  // The path is worked out before ScanBookFolder runs, because the scan clears the row it comes
  // from.
  const std::string path = BookPathOfRow(selected_book_row_);
  if (!RemoveFile(path)) return;
  // The book stays in memory to be read, but no save brings its file back.
  if (path == book_path_) {
    // Stays set until BeginLoadBook starts on another book. Marking the book changed makes
    // HasUnsavedChanges report it, since its text is no longer in that file.
    book_deleted_ = true;
    if (book_.Ready()) book_.MarkChanged();
  }
  ScanBookFolder(book_folder_);
  Status(texts::kBookDeleted);
}

void Engine::Lock() {
  // Of the running operations only rekeying_ holds this back, so a save under way does not delay
  // locking.
  if (rekeying_ || book_.Locked() || !book_.Ready()) return;
  // Boxes and editor are committed first because sealing their text needs the key, which is given
  // up below.
  CommitBoxes();
  if (modified_) CommitRecordBody();
  // Unsaved lines are made whole for saving while the key is still here, and a recovery copy
  // keeps them should the program end before the book is unlocked.
  if (book_.Changed()) {
    // Stamped first, so the recovery copy holds finished lines. If that copy cannot be written,
    // locking goes ahead all the same.
    book_.StampHeader();
    (void)WriteRecoveryFile();
  }
  // Row and caret are noted before the window is cleared, so that Unlock can return to the same
  // spot.
  locked_index_ = cur_index_;
  locked_caret_ = port_.EditorCaret();
  book_.Lock();
  port_.ShowTitles(book_.Titles());
  port_.SetEditorText({});
  port_.SetTitleBoxText({});
  port_.SetInfoBoxText({});
  modified_ = false;
  cur_index_ = -1;
  cur_header_.clear();
  selected_title_row_ = -1;
  SetBookReady(false);
  Status(texts::kLockedNow);
}

Result Engine::Unlock(std::string_view password) {
  const Result unlocked = book_.Unlock(password);
  if (unlocked == Result::kLocked) Status(texts::kUnlockRefused);
  if (unlocked == Result::kDamaged) Status(texts::kBookDamaged);
  // On failure the window and the remembered row stay untouched, so another password can be tried.
  if (unlocked != Result::kOk) return unlocked;
  SetBookReady(true);
  port_.ShowTitles(book_.Titles());
  ShowKeyFingerprints(GetBookTag("KEYHASH"), FingerprintColour::kBlue);
  // The row is -1 if no record was selected when the book was locked.
  if (locked_index_ >= 0 && static_cast<std::size_t>(locked_index_) < book_.RecordCount()) {
    SelectAndShow(locked_index_);
    // The caret is set after the record is shown, because showing it replaces the editor's text.
    port_.SetEditorCaret(locked_caret_);
  }
  Status(texts::kUnlocked);
  return Result::kOk;
}

}  // namespace vev::engine
