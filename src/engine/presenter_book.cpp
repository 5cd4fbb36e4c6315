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
#include "engine/record_presenter.h"
#include "engine/status_texts.h"
#include "engine/text_rules.h"
#include "format/book_layout.h"
#include "format/field_names.h"
#include "format/tag_fields.h"
#include "text/gb_codec.h"

namespace vev::engine {
RecordPresenter::RecordPresenter(WindowPort& port, Book& book, BookStore& store, BookShelf& shelf,
                                 ReKeyer& rekeyer)
    : port_(port), book_(book), store_(store), shelf_(shelf), rekeyer_(rekeyer) {}

void RecordPresenter::Status(std::string_view utf8_text) {
  port_.SetStatusText(text::BytesFromUtf8(utf8_text));
}

void RecordPresenter::ShowFileError(const char* utf8_what, const std::string& path) {
  port_.ShowError(text::BytesFromUtf8(utf8_what) + NameFromFileName(path));
}

void RecordPresenter::SetBookReady(bool ready) {
  port_.SetRecordMenuAutoPopup(ready);
  ShowRecordEditable();
}

// A strong book shows its key check, a classic one the key's fingerprint; both say which kind.
void RecordPresenter::ShowKeyFingerprints(const std::string& stored, FingerprintColour colour) {
  const bool strong = book_.Kind() == BookKind::kStrong;
  const std::string kind = text::BytesFromUtf8(strong ? texts::kStrongKind : texts::kClassicKind);
  port_.ShowFingerprints(text::BytesFromUtf8(strong ? texts::kKeyCheck : texts::kKeyFingerprint) +
                             book_.KeyCheck() + kind,
                         text::BytesFromUtf8(texts::kBookFingerprint) + stored + kind, colour);
}

bool RecordPresenter::HasUnsavedChanges() const {
  // Only the book behind a backup's view is ever saved.
  if (ViewingBackup()) return live_book_->Changed();
  return book_.Changed() || (modified_ && RecordSelected()) || TitleBoxPending() ||
         InfoBoxPending();
}

void RecordPresenter::Startup(std::string book_folder, std::string_view password_box) {
  Startup(std::move(book_folder), password_box, {});
}

void RecordPresenter::Startup(std::string book_folder, std::string_view password_box,
                              std::string_view preferred_file, bool open_first) {
  book_.Clear();
  const bool any = shelf_.Use(std::move(book_folder), preferred_file);
  ShowRecordEditable();
  SetPassword(password_box);
  ShowBookList();
  if (any && open_first) (void)LoadBook(shelf_.ChosenPath());
}

void RecordPresenter::ShowBookList() {
  port_.ShowBookList(shelf_.Names(), shelf_.ChosenRow());
}

Result RecordPresenter::OpenBookFile(const std::string& path) {
  if (Busy()) return Result::kBusy;
  if (!shelf_.UseFolderOf(path)) {
    Status(texts::kLoadFailed);
    return Result::kReadFailed;
  }
  ShowBookList();
  return LoadBook(path);
}

Result RecordPresenter::LoadBook(const std::string& path, bool select_first) {
  if (Busy()) return Result::kBusy;
  const Result loaded = FinishLoadBook(ReadBook(BeginLoadBook(path)), select_first);
  if (loaded == Result::kOk) OfferRecovery();
  return loaded;
}

BookReadRequest RecordPresenter::BeginLoadBook(const std::string& path) {
  // Taken before the book is cleared: the key in force may be this book's already (a reload).
  BookReadRequest request = ReadRequestFor(book_, path, identify_reads_, allow_costly_key_);
  if (!Busy()) {
    if (ViewingBackup()) ShowLiveBook();
    book_.Clear();
    port_.ShowTitles(book_.Titles());
    selected_title_row_ = -1;
    port_.SetEditorText({});
    port_.SetTitleBoxText({});
    port_.SetInfoBoxText({});
    modified_ = false;
    cur_index_ = -1;
    cur_header_.clear();
    SetBookReady(false);
    loading_ = true;
    book_deleted_ = false;
    Status(texts::kLoading);
    book_path_ = path;
    merged_copies_.clear();
    store_.PrepareRead(path);
  }
  return request;
}

Result RecordPresenter::FinishLoadBook(BookRead read, bool select_first) {
  if (saving_ || rekeyer_.Running()) return Result::kBusy;
  loading_ = false;
  book_path_ = read.path;
  if (read.password_generation != book_.PasswordGeneration()) {
    read = ReadBook(ReadRequestFor(book_, read.path, identify_reads_, allow_costly_key_));
  }
  // A book that did not open keeps only its header line: its lines are not the file's.
  store_.Adopt(read.identity, read.verdict == Verdict::kOk ? read.lines : format::Lines());
  const Result adopted = book_.Adopt(std::move(read));
  if (adopted == Result::kReadFailed) {
    Status(texts::kLoadFailed);
    SetBookReady(false);
    return adopted;
  }
  if (adopted != Result::kOk) return RejectBook(adopted);
  KeepBase(book_.Lines());
  ShowKeyFingerprints(book_.Tag("KEYHASH"), FingerprintColour::kBlue);
  SetBookReady(true);
  Status(texts::kLoaded);
  port_.ShowTitles(book_.Titles());
  if (!book_.Titles().empty() && select_first) SelectAndShow(0);
  if (!ConflictCopies().empty()) Status(texts::kConflictCopiesFound);
  return Result::kOk;
}

// A book that the key in force does not open, or that was changed behind the program's back.
Result RecordPresenter::RejectBook(Result verdict) {
  ShowKeyFingerprints(book_.Tag("KEYHASH"), FingerprintColour::kRed);
  SetBookReady(false);
  if (verdict == Result::kLocked) {
    Status(texts::kKeyRejected);
    return Result::kLocked;
  }
  if (verdict == Result::kCostlyKey) {
    Status(texts::kCostlyKeyRefused);
    return Result::kCostlyKey;
  }
  Status(texts::kBookDamaged);
  return Result::kDamaged;
}

void RecordPresenter::SelBook() {
  if (Busy()) return;
  (void)LoadBook(shelf_.ChosenPath());
}

void RecordPresenter::ApplyPassword(std::string_view password_box) {
  if (Busy()) return;
  if (SetPassword(password_box)) SelBook();
}

bool RecordPresenter::SetPassword(std::string_view password) {
  if (password.size() > kMaxPasswordBytes) {
    Status(texts::kPasswordTooLong);
    return false;
  }
  book_.SetPassword(password);
  return true;
}

void RecordPresenter::OpenBook() {
  if (Busy()) return;
  const std::string path = port_.AskBookToOpen();
  if (!path.empty()) (void)OpenBookFile(path);
}

Result RecordPresenter::SaveBook() {
  BookSave save;
  if (Result begun = BeginSaveBook(save); begun != Result::kOk) return begun;
  return WriteSave(std::move(save));
}

Result RecordPresenter::WriteSave(BookSave save) {
  for (;;) {
    SaveStep step = FinishSaveBook(save, RunSaveJob(save.job));
    if (step.changed_on_disk) step = AskChangedOnDisk(save);
    if (!step.next) return step.result;
    save = std::move(*step.next);
  }
}

// A locked book's lines are already sealed and stamped (Lock did it); without the key they are
// written as they are, and a book changed on disk is left as it is: reloading would need the key.
Result RecordPresenter::BeginSaveBook(BookSave& save) {
  if (Busy()) return Result::kBusy;
  if (RefusedInBackupView()) return Result::kRefused;
  if (book_deleted_) {
    Status(texts::kBookDeleted);
    return Result::kNoBook;
  }
  if (book_.Locked() ? !book_.Changed() : !book_.Ready()) {
    Status(texts::kNothingToSave);
    return Result::kNoBook;
  }
  if (!book_.Locked()) {
    CommitPending();
    book_.StampHeader();
  }
  TakeSave(save);
  return Result::kOk;
}

void RecordPresenter::TakeSave(BookSave& save) {
  save = {store_.SaveJob(book_path_, book_.Lines(), /*overwrite=*/false), book_.Version()};
  saving_ = true;
}

Result RecordPresenter::NewBook(std::string_view name_box_text) {
  NewBookJob job;
  if (const Result begun = BeginNewBook(name_box_text, job); begun != Result::kOk) return begun;
  return FinishNewBook(job, WriteNewBook(job));
}

Result RecordPresenter::BeginNewBook(std::string_view name_box_text, NewBookJob& job) {
  if (Busy()) return Result::kBusy;
  const std::string name(TrimLowBytes(name_box_text));
  if (name.empty()) return Result::kBadName;
  const Result begun = shelf_.BeginCreate(name, book_.Password(), job);
  job.password_generation = book_.PasswordGeneration();
  if (begun == Result::kBadName) Status(texts::kBadBookName);
  if (begun == Result::kExists) Status(texts::kBookExists);
  return begun;
}

// The new book is opened with the key its writing derived, when that is still the key in force.
Result RecordPresenter::FinishNewBook(const NewBookJob& job, NewBookDone done) {
  if (done.result == Result::kExists) Status(texts::kBookExists);
  if (done.result == Result::kWriteFailed) {
    port_.ShowError(text::BytesFromUtf8(texts::kNewBookFailed) +
                    NameFromFileName(FileStem(job.path)));
  }
  if (done.result != Result::kOk) return done.result;
  shelf_.FinishCreate(job);
  ShowBookList();
  if (Busy()) return Result::kOk;
  BookReadRequest request = BeginLoadBook(shelf_.ChosenPath());
  if (job.password_generation == book_.PasswordGeneration()) request.known_cipher = done.cipher;
  if (FinishLoadBook(ReadBook(request)) == Result::kOk) OfferRecovery();
  return Result::kOk;
}

// The question is asked first; the shelf deletes the file.
void RecordPresenter::DelBook() {
  if (Busy() || RefusedInBackupView()) return;
  std::string question = text::BytesFromUtf8(texts::kConfirmDelete);
  question.replace(question.find("%1"), 2, NameFromFileName(FileStem(shelf_.ChosenPath())));
  if (!port_.AskYesNo(question, text::BytesFromUtf8(texts::kAskCaption))) {
    return;
  }
  const std::optional<std::string> deleted = shelf_.DeleteChosen();
  if (!deleted) return;
  // The book stays in memory to be read, but no save brings its file back.
  if (*deleted == book_path_) {
    book_deleted_ = true;
    if (book_.Ready()) book_.MarkChanged();
  }
  ShowBookList();
  Status(texts::kBookDeleted);
}

void RecordPresenter::Lock() {
  if (rekeyer_.Running() || book_.Locked() || !book_.Ready()) return;
  // The book behind a backup's view is the one locked; the view goes.
  if (ViewingBackup()) ShowLiveBook();
  CommitPending();
  // Unsaved lines are made whole for saving while the key is still here, and a recovery copy
  // keeps them should the program end before the book is unlocked.
  if (book_.Changed()) {
    book_.StampHeader();
    (void)WriteRecoveryFile();
  }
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

Result RecordPresenter::Unlock(std::string_view password) {
  return AdoptUnlock(book_.Unlock(password));
}

Result RecordPresenter::Unlock(std::string_view password, OpenedCipher opened) {
  return AdoptUnlock(book_.Unlock(password, std::move(opened)));
}

Result RecordPresenter::AdoptUnlock(Result unlocked) {
  if (unlocked == Result::kLocked) Status(texts::kUnlockRefused);
  if (unlocked == Result::kDamaged) Status(texts::kBookDamaged);
  if (unlocked != Result::kOk) return unlocked;
  SetBookReady(true);
  port_.ShowTitles(book_.Titles());
  ShowKeyFingerprints(book_.Tag("KEYHASH"), FingerprintColour::kBlue);
  // The record shown before the lock, unless the titles filter now hides it.
  if (locked_index_ >= 0 && TitleVisible(static_cast<std::size_t>(locked_index_))) {
    SelectAndShow(locked_index_);
    port_.SetEditorCaret(locked_caret_);
  }
  Status(texts::kUnlocked);
  return Result::kOk;
}

}  // namespace vev::engine
