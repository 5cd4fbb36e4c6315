#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "engine/backup_presenter.h"
#include "engine/book.h"
#include "engine/book_read.h"
#include "engine/book_shelf.h"
#include "engine/book_store.h"
#include "engine/merge_presenter.h"
#include "engine/presenter_state.h"
#include "engine/record_presenter.h"
#include "engine/recovery_presenter.h"
#include "engine/result.h"
#include "engine/window_port.h"

namespace vev::engine {

// The books of the folder and the one open: start-up, the book list, the password box, opening
// and loading a book, creating and deleting one.
//
// Names of books in the list are GBK byte strings; paths are native file-system strings.
class BookPresenter {
 public:
  BookPresenter(WindowPort& port, Book& book, BookStore& store, BookShelf& shelf,
                PresenterState& state, RecordPresenter& records, RecoveryPresenter& recovery,
                BackupPresenter& backups, MergePresenter& merge);
  BookPresenter(const BookPresenter&) = delete;
  BookPresenter& operator=(const BookPresenter&) = delete;

  // The shelf uses book_folder (see BookShelf::Use), BookKey := the key of password_box, then
  // the folder's books are listed and the first one is opened.
  void Startup(std::string book_folder, std::string_view password_box);
  // The same, but opens the listed book whose file name is preferred_file (a name in the
  // folder, such as "notes.vev") instead of the first; the first when it is not listed.
  // With open_first false the book is only chosen in the list, nothing is opened (the window
  // opens it itself, after it is on screen).
  void Startup(std::string book_folder, std::string_view password_box,
               std::string_view preferred_file, bool open_first = true);
  // Reads the book at path and verifies it with BookKey. Ready: titles listed, record 0
  // selected when select_first (the command-line tool passes false to skip deciphering it).
  // Recovery is offered after.
  Result LoadBook(const std::string& path, bool select_first = true);
  // LoadBook in two steps, so that the reading (ReadBook) can run on a worker between them: the
  // first empties the window and the state and says that the book is loading; the second adopts
  // what was read (read again when the key in force changed meanwhile). Neither asks anything:
  // RecoveryPresenter::OfferRecovery comes after.
  BookReadRequest BeginLoadBook(const std::string& path);
  Result FinishLoadBook(BookRead read, bool select_first = true);
  // Opens the book chosen on the shelf.
  void SelBook();
  // Asks for a book file and opens it (OpenBookFile).
  void OpenBook();
  // Opens the book file at path wherever it lies: its folder becomes BookFolder and the book
  // list shows that folder's books with this one selected. A missing file changes nothing.
  Result OpenBookFile(const std::string& path);
  const std::string& BookPath() const { return state_.book_path; }

  // Longer passwords are refused: the classic key derivation grows with the square of the length.
  static constexpr std::size_t kMaxPasswordBytes = Book::kMaxPasswordBytes;
  // Enter in the password box: BookKey := key of password_box, then SelBook.
  void ApplyPassword(std::string_view password_box);
  // BookKey := key of password, without opening anything (the command-line tool).
  // Refused (false, the status says why) over kMaxPasswordBytes.
  bool SetPassword(std::string_view password);

  // Enter in the new-book box: the shelf creates the book with the key in force, which is then
  // opened. Refuses an existing book and unusable names.
  Result NewBook(std::string_view name_box_text);
  // NewBook in steps, so that the key derivation and the writing (WriteNewBook) can run on a
  // worker between them; Finish lists and opens the new book.
  [[nodiscard]] Result BeginNewBook(std::string_view name_box_text, NewBookJob& job);
  Result FinishNewBook(const NewBookJob& job, NewBookDone done);
  // Asks, then deletes the book file chosen on the shelf; the open book stays in memory.
  void DelBook();

  // For a session that never saves (a command that only reads): books read are not hashed for
  // the identity that a save compares with the file, so a save would find them changed on disk.
  void SetReadOnlySession() { state_.identify_reads = false; }
  // Books opened from now on may have their key derived at any cost their header asks for;
  // otherwise such a book is not opened (kCostlyKey) and CostlyKeyOf(its header) tells the cost.
  void AllowCostlyKey(bool allow) { state_.allow_costly_key = allow; }

 private:
  Result RejectBook(Result verdict);

  WindowPort& port_;
  Book& book_;
  BookStore& store_;
  BookShelf& shelf_;
  PresenterState& state_;
  RecordPresenter& records_;
  RecoveryPresenter& recovery_;
  BackupPresenter& backups_;
  MergePresenter& merge_;
};

}  // namespace vev::engine
