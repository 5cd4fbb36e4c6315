// The books of the folder: start-up, the book list, the password box, opening and loading a
// book, creating and deleting one.
#include "engine/book_presenter.h"
#include "engine/book_read.h"
#include "engine/presenter_output.h"
#include "engine/status_texts.h"
#include "engine/text_rules.h"
#include "text/gb_codec.h"

namespace vev::engine {

// Carries the window from one book to the next. A load has two halves: BeginLoadBook builds the
// read request, empties the book and the boxes and sets state_.loading, then FinishLoadBook hands
// what ReadBook returned to the store and the book and shows the titles or a refusal. LoadBook
// runs both in one call, and creating a book is split the same way around WriteNewBook. The
// password lives in book_ and must be set before a request is built from it; the shelf's chosen
// path says which book is loaded or deleted.
BookPresenter::BookPresenter(WindowPort& port, Book& book, BookStore& store, BookShelf& shelf,
                             PresenterState& state, RecordPresenter& records,
                             RecoveryPresenter& recovery, BackupPresenter& backups,
                             MergePresenter& merge)
    : port_(port),
      book_(book),
      store_(store),
      shelf_(shelf),
      state_(state),
      records_(records),
      recovery_(recovery),
      backups_(backups),
      merge_(merge) {}

void BookPresenter::Startup(std::string book_folder, std::string_view password_box) {
  Startup(std::move(book_folder), password_box, {});
}

void BookPresenter::Startup(std::string book_folder, std::string_view password_box,
                            std::string_view preferred_file, bool open_first) {
  book_.Clear();
  const bool any = shelf_.Use(std::move(book_folder), preferred_file);
  records_.ShowRecordEditable();
  // Set before LoadBook below, because the read request is built from book_ and its password.
  SetPassword(password_box);
  ShowBookList(port_, shelf_);
  if (any && open_first) (void)LoadBook(shelf_.ChosenPath());
}

Result BookPresenter::OpenBookFile(const std::string& path) {
  if (state_.Busy()) return Result::kBusy;
  // When the folder cannot be used the load is never begun, so the book already open stays as it
  // was.
  if (!shelf_.UseFolderOf(path)) {
    ShowStatus(port_, texts::kLoadFailed);
    return Result::kReadFailed;
  }
  ShowBookList(port_, shelf_);
  return LoadBook(path);
}

Result BookPresenter::LoadBook(const std::string& path, bool select_first) {
  if (state_.Busy()) return Result::kBusy;
  const Result loaded = FinishLoadBook(ReadBook(BeginLoadBook(path)), select_first);
  if (loaded == Result::kOk) recovery_.OfferRecovery();
  return loaded;
}

BookReadRequest BookPresenter::BeginLoadBook(const std::string& path) {
  // Taken before the book is cleared: the key in force may be this book's already (a reload).
  BookReadRequest request =
      ReadRequestFor(book_, path, state_.identify_reads, state_.allow_costly_key);
  // While busy the request is still returned, but the open book, the window and the state are left
  // alone.
  if (!state_.Busy()) {
    // Done before Clear, while the live book is still there for the view to return to.
    if (state_.ViewingBackup()) backups_.ShowLiveBook();
    book_.Clear();
    state_.ForgetRecord();
    port_.ShowTitles(book_.Titles());
    port_.SetEditorText({});
    port_.SetTitleBoxText({});
    port_.SetInfoBoxText({});
    records_.ShowBookReady(false);
    // Stays set until FinishLoadBook resets it, so a load begun here has to be finished there.
    state_.loading = true;
    state_.book_deleted = false;
    ShowStatus(port_, texts::kLoading);
    state_.book_path = path;
    merge_.ForgetMergedCopies();
    store_.PrepareRead(path);
  }
  return request;
}

Result BookPresenter::FinishLoadBook(BookRead read, bool select_first) {
  // state_.loading is no obstacle here, since BeginLoadBook set it. A running save or re-keying
  // turns the result away before any of it is adopted.
  if (state_.saving || state_.rekeyer.Running()) return Result::kBusy;
  state_.loading = false;
  state_.book_path = read.path;
  // The password may change between the two halves. A read that carries generation 3 when the book
  // is at 4 is dropped, and the same path is read again with the password now in force.
  if (read.password_generation != book_.PasswordGeneration()) {
    read =
        ReadBook(ReadRequestFor(book_, read.path, state_.identify_reads, state_.allow_costly_key));
  }
  // A book that did not open keeps only its header line: its lines are not the file's.
  store_.Adopt(read.identity, read.verdict == Verdict::kOk ? read.lines : format::Lines());
  // Taken out first, because read is moved into the book on the next line and the text is needed
  // further down.
  const std::shared_ptr<std::string> first_text = std::move(read.first_text);
  const Result adopted = book_.Adopt(std::move(read));
  if (adopted == Result::kReadFailed) {
    ShowStatus(port_, texts::kLoadFailed);
    records_.ShowBookReady(false);
    return adopted;
  }
  if (adopted != Result::kOk) return RejectBook(adopted);
  // The lines as just read become the base for a later merge with a version another program writes
  // to disk.
  merge_.KeepBase(book_.Lines());
  ShowKeyFingerprints(port_, book_, FingerprintColour::kBlue);
  records_.ShowBookReady(true);
  ShowStatus(port_, texts::kLoaded);
  port_.ShowTitles(book_.Titles());
  // A reload passes select_first as false and picks the row itself.
  if (!book_.Titles().empty() && select_first) records_.ShowFirstRecord(first_text);
  // Comes last so that this notice replaces the loaded status.
  if (!merge_.ConflictCopies().empty()) ShowStatus(port_, texts::kConflictCopiesFound);
  return Result::kOk;
}

// A book that the key in force does not open, or that was changed behind the program's back.
Result BookPresenter::RejectBook(Result verdict) {
  ShowKeyFingerprints(port_, book_, FingerprintColour::kRed);
  records_.ShowBookReady(false);
  if (verdict == Result::kLocked) {
    ShowStatus(port_, texts::kKeyRejected);
    return Result::kLocked;
  }
  if (verdict == Result::kCostlyKey) {
    ShowStatus(port_, texts::kCostlyKeyRefused);
    return Result::kCostlyKey;
  }
  // FinishLoadBook has already dealt with kOk and kReadFailed, so any verdict left over counts as
  // damage.
  ShowStatus(port_, texts::kBookDamaged);
  return Result::kDamaged;
}

void BookPresenter::SelBook() {
  if (state_.Busy()) return;
  (void)LoadBook(shelf_.ChosenPath());
}

void BookPresenter::ApplyPassword(std::string_view password_box) {
  if (state_.Busy()) return;
  if (SetPassword(password_box)) SelBook();
}

bool BookPresenter::SetPassword(std::string_view password) {
  // The limit counts bytes, not characters, and a password of exactly that size passes. A longer
  // one is refused before book_ is touched, so the password in force stays.
  if (password.size() > kMaxPasswordBytes) {
    ShowStatus(port_, texts::kPasswordTooLong);
    return false;
  }
  book_.SetPassword(password);
  return true;
}

void BookPresenter::OpenBook() {
  if (state_.Busy()) return;
  const std::string path = port_.AskBookToOpen();
  if (!path.empty()) (void)OpenBookFile(path);
}

Result BookPresenter::NewBook(std::string_view name_box_text) {
  NewBookJob job;
  if (const Result begun = BeginNewBook(name_box_text, job); begun != Result::kOk) return begun;
  return FinishNewBook(job, WriteNewBook(job));
}

Result BookPresenter::BeginNewBook(std::string_view name_box_text, NewBookJob& job) {
  if (state_.Busy()) return Result::kBusy;
  const std::string name(TrimLowBytes(name_box_text));
  // A box holding only spaces trims to nothing and is turned down without a status text.
  if (name.empty()) return Result::kBadName;
  const Result begun = shelf_.BeginCreate(name, book_.Password(), job);
  // Noted so that FinishNewBook can tell whether the password changed while the file was being
  // written.
  job.password_generation = book_.PasswordGeneration();
  if (begun == Result::kBadName) ShowStatus(port_, texts::kBadBookName);
  if (begun == Result::kExists) ShowStatus(port_, texts::kBookExists);
  return begun;
}

// The new book is opened with the key its writing derived, when that is still the key in force.
Result BookPresenter::FinishNewBook(const NewBookJob& job, NewBookDone done) {
  if (done.result == Result::kExists) ShowStatus(port_, texts::kBookExists);
  if (done.result == Result::kWriteFailed) {
    port_.ShowError(text::BytesFromUtf8(texts::kNewBookFailed) +
                    NameFromFileName(FileStem(job.path)));
  }
  if (done.result != Result::kOk) return done.result;
  shelf_.FinishCreate(job);
  ShowBookList(port_, shelf_);
  // The file is written and listed by now, so creation counts as done even if the book cannot be
  // opened at this moment.
  if (state_.Busy()) return Result::kOk;
  BookReadRequest request = BeginLoadBook(shelf_.ChosenPath());
  if (job.password_generation == book_.PasswordGeneration()) request.known_cipher = done.cipher;
  if (FinishLoadBook(ReadBook(request)) == Result::kOk) recovery_.OfferRecovery();
  return Result::kOk;
}

// The question is asked first; the shelf deletes the file.
void BookPresenter::DelBook() {
  if (state_.Busy() || RefusedInBackupView(port_, state_)) return;
  std::string question = text::BytesFromUtf8(texts::kConfirmDelete);
  // The text must contain %1: without it find returns npos and replace throws std::out_of_range.
  question.replace(question.find("%1"), 2, NameFromFileName(FileStem(shelf_.ChosenPath())));
  if (!port_.AskYesNo(question, text::BytesFromUtf8(texts::kAskCaption))) {
    return;
  }
  const std::optional<std::string> deleted = shelf_.DeleteChosen();
  if (!deleted) return;
  // The book stays in memory to be read, but no save brings its file back.
  if (*deleted == state_.book_path) {
    state_.book_deleted = true;
    if (book_.Ready()) book_.MarkChanged();
  }
  ShowBookList(port_, shelf_);
  ShowStatus(port_, texts::kBookDeleted);
}

}  // namespace vev::engine
