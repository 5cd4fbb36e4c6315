#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "crypto/secure_bytes.h"
#include "crypto/sodium_box.h"
#include "engine/book_cipher.h"
#include "engine/book_read.h"
#include "engine/book_rekey.h"
#include "engine/book_search.h"
#include "engine/book_store.h"
#include "engine/text_import.h"
#include "engine/window_port.h"
#include "format/line_list.h"

namespace vev::engine {

// Outcome of the operations that a user's files or input can make fail.
enum class Result {
  kOk,
  kLocked,       // the book was read, but the key in force does not match its KEYHASH
  kNoBook,       // no verified book is open
  kNoRecord,     // no such record, or none selected
  kReadFailed,   // a file is missing or could not be read
  kWriteFailed,  // a file could not be written; whatever it held before is intact
  kExists,       // a book of that name already exists
  kBadName,      // a book name that would leave the book folder or that no file can carry
  kCancelled,    // the user cancelled a dialog
  kBusy,         // refused: a record selection is still running
  kDamaged,      // the book's file was changed by something else or cut short: nothing is shown
  kWrongKind,    // the book is already of the kind asked for
  kChanged,      // the book's file changed on disk since it was read; nothing was written
  kRefused,      // refused to replace a book (or, without force, any existing file)
  kCostlyKey,    // not opened: the book's header asks for a far costlier key (AllowCostlyKey)
};

enum class BookState { kNoBook, kLocked, kReady };

// A save of the open book as it was when the save began, for RunSaveJob (engine/book_store.h),
// which may run on another thread.
struct BookSave {
  BookSaveJob job;
  std::uint64_t lines_version = 0;   // the book's changes up to the copy taken
  const char* saved_text = nullptr;  // the status text once saved (UTF-8); 保存成功! when null
};

// What a save step came to: the outcome, or the next write to run (after the user's answer about
// a book changed on disk).
struct SaveStep {
  Result result = Result::kOk;
  std::optional<BookSave> next;
};

// A change of the open book's key, for RunReKey (engine/book_rekey.h), which may run on another
// thread.
struct BookReKey {
  ReKeyJob job;
  std::uint64_t lines_version = 0;  // the book's changes up to the copy taken
  std::uint64_t password_generation = 0;
  std::uint64_t serial = 0;          // which re-keying of the engine this is
  const char* saved_text = nullptr;  // the status text once the new book is saved
};

// The state of the open book and every operation on it. One instance per window (or per command
// of the command-line tool), used from one thread. Every outcome is also shown as the status
// text through the port.
//
// Texts (titles, record texts, information, names of books in the list) are GBK byte strings;
// paths are native file-system strings.
class Engine {
 public:
  // app_folder: the program's folder with a trailing '/'.
  explicit Engine(WindowPort& port, std::string app_folder = ProgramFolder());
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  // Folder of the running program, ending in '/'.
  static std::string ProgramFolder();

  // ---- Start-up, book list, open and verify ----

  // BookFolder := book_folder (AppFolder when empty; a '/' is added when missing), BookKey :=
  // the key of password_box, then lists the folder's books and opens the first one.
  void Startup(std::string book_folder, std::string_view password_box);
  // The same, but opens the listed book whose file name is preferred_file (a name in the
  // folder, such as "notes.vev") instead of the first; the first when it is not listed.
  // With open_first false the book is only chosen in the list, nothing is opened (the window
  // opens it itself, after it is on screen).
  void Startup(std::string book_folder, std::string_view password_box,
               std::string_view preferred_file, bool open_first = true);
  // Lists the *.vev files of folder (sorted by name) into the book list; nothing selected.
  void ScanBookFolder(const std::string& folder);
  // Reads the book at path and verifies it with BookKey. Ready: titles listed, record 0
  // selected when select_first (the command-line tool passes false to skip deciphering it).
  Result LoadBook(const std::string& path, bool select_first = true);
  // LoadBook in two steps, so that the reading (ReadBook) can run on a worker between them: the
  // first empties the window and the state and says that the book is loading; the second adopts
  // what was read (read again when the key in force changed meanwhile).
  BookReadRequest BeginLoadBook(const std::string& path);
  Result FinishLoadBook(BookRead read, bool select_first = true);
  // BookFolder + the selected entry of the book list + ".vev".
  std::string SelectedBookPath() const { return BookPathOfRow(selected_book_row_); }
  // Value of a field of the book header; empty without lines or field.
  std::string GetBookTag(std::string_view name) const;
  // The window reports the user's pick in the book list (opens nothing).
  void SelectBookRow(int row);
  // Opens the book selected in the book list (BookFolder + entry + ".vev").
  void SelBook();
  // Longer passwords are refused: the classic key derivation grows with the square of the length.
  static constexpr std::size_t kMaxPasswordBytes = 1024;
  // Enter in the password box: BookKey := key of password_box, then SelBook.
  void ApplyPassword(std::string_view password_box);
  // BookKey := key of password, without opening anything (the command-line tool).
  void SetPassword(std::string_view password);
  // Asks for a book file and opens it (OpenBookFile).
  void OpenBook();
  // Opens the book file at path wherever it lies: its folder becomes BookFolder and the book
  // list shows that folder's books with this one selected. A missing file changes nothing.
  Result OpenBookFile(const std::string& path);

  // Kind of the open book (classic when none is open).
  BookKind Kind() const;
  // New books are strong (or classic, the default).
  void SetNewBooksStrong(bool strong) { new_books_strong_ = strong; }
  bool NewBooksStrong() const { return new_books_strong_; }
  // Argon2id cost limits of new strong books and upgrades (tests choose small ones).
  void SetKdfLimits(crypto::KdfLimits limits) { kdf_limits_ = limits; }
  // The key in force's check value as the open book's KEYHASH would hold it (the classic
  // fingerprint when no book is open).
  std::string KeyCheck() const;

  // ---- Record browsing and committing ----

  // The window reports the user's pick in the title list (selects nothing yet).
  void SelectTitleRow(int row);
  // Record selection of the row selected in the title list. Commits a pending edit to the
  // record that was current. Inside another selection's Yield it is deferred until that ends.
  void ListCapClick();
  void ListCapClick(int row);
  // Enciphers the editor's text into the current record's body line.
  void CommitRecordBody();
  // Stores CurHeader as the current record's header line.
  void CommitRecordHeader();
  // The editor's change event: the user (or a text tool) changed the editor's text.
  void MemoSourceChange();
  void ApplyWordWrap(bool wrap);

  // ---- Book files: save, create, delete ----

  // Commits a pending edit and the boxes, sets KEYHASH, writes the book atomically to BookPath,
  // keeping the file it replaces as a backup. When the file changed on disk since it was read
  // or saved, asks the port what to do (kChanged when the answer writes nothing).
  [[nodiscard]] Result SaveBook();
  // SaveBook in steps, so that the writing (RunSaveJob) can run on a worker between them. Begin
  // commits a pending edit and the boxes and takes a copy of the book as it is now; Finish, on
  // the engine's thread again, adopts what the write came to. A book changed on disk is asked
  // about there, and the answer may hand back the next write to run. Changes made meanwhile stay
  // unsaved. Between the two, commands that would replace or reload the book are refused.
  [[nodiscard]] Result BeginSaveBook(BookSave& save);
  [[nodiscard]] SaveStep FinishSaveBook(const BookSave& save, const BookSaveDone& done);
  // Runs a begun save to its end on this thread, the answer about a changed file included.
  [[nodiscard]] Result WriteSave(BookSave save);
  void SetBookTag(std::string_view name, std::string_view value);
  // Enter in the new-book box: creates BookFolder + name + ".vev" with the key in force and
  // opens it. Refuses an existing book and unusable names.
  Result NewBook(std::string_view name_box_text);
  // Writes a new, empty book (one header line, the key in force) at path; refuses an existing
  // file. Opens nothing.
  [[nodiscard]] Result CreateBookFile(const std::string& path);
  // Asks, then deletes the book file selected in the book list; the open book stays in memory.
  void DelBook();

  // ---- The book's file on disk ----

  // The book's file is no longer the version read or last saved (a quick look).
  bool BookChangedOnDisk() const;
  // Reads the book again from its file, keeping the selected record (by number) and the caret.
  void ReloadBook();
  // The window regained focus: a book changed on disk is reloaded when nothing here is unsaved;
  // otherwise the status text says so and the next save asks.
  void CheckBookOnDisk();
  // Keeps the book's lock from now until the engine ends or another book is locked, so that
  // reading, changing and saving it is one step for other writers (the command-line tool).
  void HoldBookLock(const std::string& path);
  // The same with a lock already taken (BookLock::AcquireWithin), so that waiting for it can be
  // bounded and reported.
  void HoldBookLock(BookLock lock);
  void ReleaseBookLock();
  // For a session that never saves (a command that only reads): books read are not hashed for
  // the identity that a save compares with the file, so a save would find them changed on disk.
  void SetReadOnlySession() { identify_reads_ = false; }
  // Books opened from now on may have their key derived at any cost their header asks for;
  // otherwise such a book is not opened (kCostlyKey) and CostlyKeyOf(its header) tells the cost.
  void AllowCostlyKey(bool allow) { allow_costly_key_ = allow; }

  // The kept earlier versions of the open book, newest first.
  struct Backup {
    std::string path;
    std::string file_name;
    std::int64_t time = 0;  // seconds since the epoch
    std::int64_t size = 0;
    std::size_t records = 0;
  };
  std::vector<Backup> Backups() const;
  // Opens a backup in the book's place: read as any book, it is saved back under the book's own
  // name, where it becomes the newest version.
  [[nodiscard]] Result OpenBackup(const std::string& backup_path);
  // While there are unsaved changes, writes the book as it would be saved to its recovery file
  // ".NAME.vev.recovery" beside it (same format and key, readable by its owner only).
  [[nodiscard]] Result WriteRecoveryFile();
  // Deletes the recovery file (a save does it, and dropping the changes).
  void RemoveRecoveryFile();

  // ---- Record creation, removal and order ----

  void AddRecordHeader(std::string_view hex_title, std::string_view type);
  // Appends a blank record titled "无标题".
  void NewSource();
  // Appends a TXT record made from the regular text file at path, read in the encoding chosen
  // or guessed (UTF-8 becomes GB18030); the status text names the encoding read unless the
  // file is plain ASCII.
  [[nodiscard]] Result ImportTextFile(const std::string& path,
                                      text::EncodingChoice encoding = text::EncodingChoice::kAuto);
  // ImportTextFile for each path in turn, stopping at the first that fails.
  [[nodiscard]] Result ImportTextFiles(std::vector<std::string> paths,
                                       text::EncodingChoice encoding);
  // ImportTextFiles in steps, so that reading, decoding and enciphering the files
  // (ReadTextImports, engine/text_import.h) can run on a worker between them; the records are
  // appended on the engine's thread. The record list must not change in between.
  [[nodiscard]] Result BeginImport(std::vector<std::string> paths, text::EncodingChoice encoding,
                                   TextImportRequest& request);
  [[nodiscard]] Result FinishImport(TextImports imported);
  // Asks for text files (and their encoding) and imports each, stopping at the first that fails.
  void NInsSourceClick();
  // Replaces the editor's text with the clipboard's and commits it.
  void PasteFromClip();
  // Blank record, selected, filled from the clipboard; automatic_title takes its title from the
  // first non-blank line and turns word wrap on.
  void NewSourceFromClip(bool automatic_title);
  // Appends the clipboard's text on a new line after the editor's text and commits it.
  void NAppendClick();
  // Deletes the selected record and selects the one that followed it.
  void DelSource();
  // Exchanges the selected record with its neighbour (direction -1 up, +1 down), then shows
  // the selected record again (SpeedMoveUpClick / SpeedMoveDownClick).
  void MoveRecord(int direction);
  static void SwapStrings(std::vector<std::string>& list, std::size_t a, std::size_t b);
  // Asks for a book file and embeds it as a BOOK record.
  void NIncludeBookClick();
  [[nodiscard]] Result IncludeBookFile(const std::string& path);
  // Every CR LF replaced by "[0]".
  static std::string FlattenLineBreaks(std::string_view text);

  // ---- Record fields and export ----

  // Title box text, trimmed, becomes the selected record's title.
  void CommitTitleEdit();
  // Information box text, trimmed, becomes the selected record's INF.
  void EditInfoExit();
  // The editor's first non-blank display line, trimmed and cut to 256 bytes, becomes the title.
  void NSetHeadClick();
  void SetRecordWrap(bool on);
  // Stores the editor's caret offset as MARK.
  void SetMark();
  // Puts the caret at MARK.
  void NUseMarkClick();
  // Asks for a file name and writes the editor's text to it.
  void NSaveToFileClick();
  void NCopyToClipClick();

  // ---- Without the window (command-line tool) ----

  // Number of records of the open book (title list entries).
  std::size_t RecordCount() const { return titles_.size(); }
  // Deciphered text of record index (the editor's text for the current record with a pending
  // edit); empty for a record without body line.
  [[nodiscard]] std::string RecordText(std::size_t index) const;
  // The same handed to sink in order, in pieces where the cipher allows: a large record is
  // never copied whole (for printing it).
  void RecordTextInPieces(std::size_t index, const BookCipher::PieceSink& sink) const;
  // Writes RecordText(index) byte for byte to path (replaced atomically). Refuses (kRefused) a
  // book file (a name ending in ".vev" or a file whose first line is a book header) and, unless
  // force, any existing file.
  [[nodiscard]] Result ExportRecord(std::size_t index, const std::string& path, bool force = false);
  // Re-enciphers every title, information and body (BOOK bodies stay plain) under the key of
  // new_password, which becomes the key in force, and sets KEYHASH. Does not save.
  [[nodiscard]] Result ReKey(std::string_view new_password);
  // Re-enciphers the open classic book as a strong book under the key in force, keeps a copy of
  // its file beside it (BackupPathOf) and saves it.
  [[nodiscard]] Result UpgradeToStrong();
  static std::string BackupPathOf(const std::string& book_path) { return book_path + ".classic"; }
  // Checks current against the open book, re-enciphers it under fresh and saves it.
  [[nodiscard]] Result ChangePassword(std::string_view current, std::string_view fresh);
  // UpgradeToStrong and ChangePassword in steps, so that the key derivations and the
  // re-enciphering (RunReKey, engine/book_rekey.h) can run on a worker between them. Begin
  // commits a pending edit and the boxes and takes a copy of the book; until Finish or
  // CancelReKey the book is not locked, and commands that would replace, reload or save it are
  // refused. Finish, on the engine's thread again, adopts the result unless the book changed
  // meanwhile and no record selection runs, and begins its save (run it as any other). A result
  // that is not adopted, or comes after CancelReKey, leaves the book as it was.
  [[nodiscard]] Result BeginUpgrade(BookReKey& rekey);
  [[nodiscard]] Result BeginChangePassword(std::string_view current, std::string_view fresh,
                                           BookReKey& rekey);
  [[nodiscard]] Result FinishReKey(const BookReKey& rekey, ReKeyDone done, BookSave& save);
  void CancelReKey();

  // ---- Locking ----

  // Wipes the key, the password and every deciphered text and clears the window's texts. A
  // pending edit is first enciphered into the book's lines, so nothing unsaved is lost. Only a
  // verified book is locked, and not while its key is being changed.
  void Lock();
  // With the book's password the key comes back and the record that was current is shown again
  // with its caret; a wrong password keeps the book locked (kLocked).
  [[nodiscard]] Result Unlock(std::string_view password);
  bool IsLocked() const { return locked_; }

  // ---- Finding ----

  // A copy of the open book for SearchBook (engine/book_search.h), with the text of a pending
  // edit; empty without a verified book.
  [[nodiscard]] BookSnapshot SearchSnapshot() const;

  // ---- State ----

  const std::string& AppFolder() const { return app_folder_; }
  const std::string& BookFolder() const { return book_folder_; }
  const std::string& BookPath() const { return book_path_; }
  const format::Lines& BookLines() const { return book_lines_; }
  // Lines of the file last read; of a locked book only the header line is kept in BookLines.
  std::size_t BookLineCount() const { return book_line_count_; }
  const std::string& BookKey() const { return book_key_; }
  bool BookReady() const { return book_ready_; }
  BookState State() const;
  int CapMaxLen() const { return cap_max_len_; }
  int CurIndex() const { return cur_index_; }
  const std::string& CurHeader() const { return cur_header_; }
  bool Modified() const { return modified_; }
  // ListCap's entries: the deciphered titles.
  const std::vector<std::string>& Titles() const { return titles_; }
  int SelectedTitleRow() const { return selected_title_row_; }
  // ListBook's entries (GBK) and selection.
  const std::vector<std::string>& BookNames() const { return book_names_; }
  int SelectedBookRow() const { return selected_book_row_; }
  // The open book differs from its file: a pending edit of the current record (in the editor or
  // in the title or information box), or any change to its lines since it was read or last
  // saved (also when its file was deleted). A changed caret mark alone is none.
  bool HasUnsavedChanges() const;
  // A record selection is running (the window is inside Yield).
  bool Busy() const { return busy_; }
  // A save was begun and is not finished yet.
  bool Saving() const { return saving_; }
  // A change of the book's key was begun and is not finished yet.
  bool ReKeying() const { return rekeying_; }

  // Embedded-book state; never changes.
  int ParentIndex() const { return parent_index_; }
  int LayerDepth() const { return layer_depth_; }

 private:
  Result RejectBook(Verdict verdict);
  std::string SealField(std::string_view plain, std::size_t index, FieldKind kind) const;
  std::string OpenField(std::string_view stored, std::size_t index, FieldKind kind) const;
  [[nodiscard]] Result BeginReKey(std::string_view fresh, BookReKey& rekey);
  [[nodiscard]] Result AdoptReKey(const BookReKey& rekey, ReKeyDone done);
  void TakeSave(BookSave& save);
  [[nodiscard]] bool ResealShifted(std::size_t from, std::size_t to, std::size_t index);
  void RunSelection();
  void SelectAndShow(int row);
  bool RecordSelected() const;
  bool HasBody(std::size_t index) const;
  void CompleteLastRecord();
  void SetLine(std::size_t line, std::string text);
  void Status(std::string_view utf8_text);
  void ShowKeyFingerprints(const std::string& stored, FingerprintColour colour);
  void SetBookReady(bool ready);
  void YieldToWindow();
  void AppendRecord(std::string title, std::string_view type, std::string body_line);
  void AppendSealedRecord(std::string title, std::string_view type, std::string stored_body);
  void SetCurrentTitle(std::string title);
  std::string BookPathOfRow(int row) const;
  int RowOfNewBook(const std::string& file_name, std::string_view name) const;
  void ShowFileError(const char* utf8_what, const std::string& path);
  bool TitleBoxPending() const;
  bool InfoBoxPending() const;
  void CommitBoxes();
  void ShowRecordEditable();
  [[nodiscard]] Result ReadRecordSource(const std::string& path, std::string& bytes);
  [[nodiscard]] SaveStep ResolveChangedOnDisk(const BookSave& save);
  [[nodiscard]] Result AdoptConflictCopy(const BookSave& save);
  bool BookBusy() const { return busy_ || saving_ || rekeying_; }
  void MarkLinesChanged() {
    lines_changed_ = true;
    ++lines_version_;
  }
  [[nodiscard]] bool OfferRecovery();
  format::Lines LinesAsSaved() const;

  WindowPort& port_;
  BookStore store_;
  std::string app_folder_;
  std::string book_folder_;
  std::string book_path_;
  format::Lines book_lines_;
  std::size_t book_line_count_ = 0;
  std::uint64_t password_generation_ = 0;
  std::string book_key_;
  crypto::SecureBytes password_;
  // The open book's, once its header was read; shared with copies searched on other threads.
  std::shared_ptr<const BookCipher> cipher_;
  bool new_books_strong_ = false;
  bool locked_ = false;
  int locked_index_ = -1;
  std::size_t locked_caret_ = 0;
  crypto::KdfLimits kdf_limits_ = DefaultKdfLimits();
  bool book_ready_ = false;
  bool book_read_ = false;  // the last LoadBook read its file
  bool identify_reads_ = true;
  bool allow_costly_key_ = false;
  int cap_max_len_ = 16;
  int cur_index_ = -1;
  std::string cur_header_;
  std::string cur_body_;
  bool modified_ = false;
  bool lines_changed_ = false;
  std::uint64_t lines_version_ = 0;  // counts changes of book_lines_
  bool saving_ = false;
  bool rekeying_ = false;
  std::uint64_t rekey_serial_ = 0;  // counts re-keyings begun

  std::vector<std::string> titles_;
  int selected_title_row_ = -1;
  std::vector<std::string> book_names_;  // GBK, as shown
  std::vector<std::string> book_files_;  // the file names they stand for
  int selected_book_row_ = -1;

  bool busy_ = false;
  bool pending_click_ = false;
  int pending_row_ = -1;

  int parent_index_ = -1;
  format::Lines parent_lines_;
  int layer_depth_ = 0;
  std::string layer_stack_[10];
};

}  // namespace vev::engine
