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
#include "engine/book.h"
#include "engine/book_cipher.h"
#include "engine/book_merge.h"
#include "engine/book_read.h"
#include "engine/book_rekey.h"
#include "engine/book_search.h"
#include "engine/book_shelf.h"
#include "engine/book_store.h"
#include "engine/rekeyer.h"
#include "engine/result.h"
#include "engine/text_import.h"
#include "engine/window_port.h"
#include "format/line_list.h"
#include "text/find_pattern.h"

namespace vev::engine {

// A save of the open book as it was when the save began, for RunSaveJob (engine/book_store.h),
// which may run on another thread.
struct BookSave {
  BookSaveJob job;
  std::uint64_t lines_version = 0;   // the book's changes up to the copy taken
  const char* saved_text = nullptr;  // the status text once saved (UTF-8); 保存成功! when null
};

// What a save step came to: the outcome, or the next write to run (after the user's answer about
// a book changed on disk). changed_on_disk: nothing was written because the book's file changed
// on disk since it was read; the question about it comes next (AskChangedOnDisk).
struct SaveStep {
  Result result = Result::kOk;
  std::optional<BookSave> next;
  bool changed_on_disk = false;
};

// The window's side of the open book: the current record and its pending edit, the one busy
// state every command consults, and the window's commands, which it carries out on the book
// (Book), its file (BookStore), the book folder (BookShelf) and a running change of key
// (ReKeyer). It is the only part of the engine that shows anything or asks the user: the parts
// below it return what they found, and its questions come before or after their operations,
// never inside one. Used from one thread; every outcome is also shown as the status text.
//
// Texts (titles, record texts, information, names of books in the list) are GBK byte strings;
// paths are native file-system strings.
class RecordPresenter {
 public:
  // The parts it works on outlive it (BookSession holds them together).
  RecordPresenter(WindowPort& port, Book& book, BookStore& store, BookShelf& shelf,
                  ReKeyer& rekeyer);
  RecordPresenter(const RecordPresenter&) = delete;
  RecordPresenter& operator=(const RecordPresenter&) = delete;

  // ---- Start-up, book list, open and verify ----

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
  Result LoadBook(const std::string& path, bool select_first = true);
  // LoadBook in two steps, so that the reading (ReadBook) can run on a worker between them: the
  // first empties the window and the state and says that the book is loading; the second adopts
  // what was read (read again when the key in force changed meanwhile). Neither asks anything:
  // OfferRecovery comes after.
  BookReadRequest BeginLoadBook(const std::string& path);
  Result FinishLoadBook(BookRead read, bool select_first = true);
  // After a load: unsaved changes that an earlier run left for the open book (made from the
  // version of its file just read, and under the key in force) are offered, and taken as its
  // unsaved lines when the user wants them. LoadBook does it itself.
  void OfferRecovery();
  // Opens the book chosen on the shelf.
  void SelBook();
  // Longer passwords are refused: the classic key derivation grows with the square of the length.
  static constexpr std::size_t kMaxPasswordBytes = Book::kMaxPasswordBytes;
  // Enter in the password box: BookKey := key of password_box, then SelBook.
  void ApplyPassword(std::string_view password_box);
  // BookKey := key of password, without opening anything (the command-line tool).
  // Refused (false, the status says why) over kMaxPasswordBytes.
  bool SetPassword(std::string_view password);
  // Asks for a book file and opens it (OpenBookFile).
  void OpenBook();
  // Opens the book file at path wherever it lies: its folder becomes BookFolder and the book
  // list shows that folder's books with this one selected. A missing file changes nothing.
  Result OpenBookFile(const std::string& path);

  // ---- Record browsing and committing ----

  // The window reports the user's pick in the title list (selects nothing yet).
  void SelectTitleRow(int row);
  // Record selection of the row selected in the title list. Commits a pending edit to the
  // record that was current. The list's highlight follows.
  void ListCapClick();
  void ListCapClick(int row);
  // Only records whose titles match pattern stay in the list (every one when it is empty); the
  // current record becomes none when its title no longer matches.
  void FilterTitles(std::string_view pattern, text::FindOptions options);
  bool TitleVisible(std::size_t index) const;
  // Enciphers the editor's text into the current record's body line.
  void CommitRecordBody();
  // Stores CurHeader as the current record's header line.
  void CommitRecordHeader();
  // The editor's change event: the user (or a text tool) changed the editor's text.
  void MemoSourceChange();
  // The editor's text is back to what the record holds (its edits were undone).
  void MemoSourceClean() { modified_ = false; }
  void ApplyWordWrap(bool wrap);

  // ---- Book files: save, create, delete ----

  // Commits a pending edit and the boxes, sets KEYHASH, writes the book atomically to BookPath,
  // keeping the file it replaces as a backup. When the file changed on disk since it was read
  // or saved, asks the port what to do (kChanged when the answer writes nothing).
  [[nodiscard]] Result SaveBook();
  // SaveBook in steps, so that the writing (RunSaveJob) can run on a worker between them. Begin
  // commits a pending edit and the boxes and takes a copy of the book as it is now; Finish, on
  // the engine's thread again, adopts what the write came to and asks nothing: a book changed on
  // disk is reported (SaveStep::changed_on_disk), and AskChangedOnDisk, or AnswerChangedOnDisk
  // with an answer got elsewhere, then gives the next write to run. Changes made meanwhile stay
  // unsaved. Between the two, commands that would replace or reload the book are refused.
  [[nodiscard]] Result BeginSaveBook(BookSave& save);
  [[nodiscard]] SaveStep FinishSaveBook(const BookSave& save, const BookSaveDone& done);
  [[nodiscard]] SaveStep AskChangedOnDisk(const BookSave& save);
  [[nodiscard]] SaveStep AnswerChangedOnDisk(const BookSave& save, ChangedOnDiskAnswer answer);
  // Why the last save that wrote the book kept no backup of the version it replaced; nothing
  // when it kept one. The status says it too.
  std::optional<NoBackup> LastSaveNoBackup() const { return no_backup_; }
  // Runs a begun save to its end on this thread, the answer about a changed file included.
  [[nodiscard]] Result WriteSave(BookSave save);
  // Enter in the new-book box: the shelf creates the book with the key in force, which is then
  // opened. Refuses an existing book and unusable names.
  Result NewBook(std::string_view name_box_text);
  // NewBook in steps, so that the key derivation and the writing (WriteNewBook) can run on a
  // worker between them; Finish lists and opens the new book.
  [[nodiscard]] Result BeginNewBook(std::string_view name_box_text, NewBookJob& job);
  Result FinishNewBook(const NewBookJob& job, NewBookDone done);
  // Asks, then deletes the book file chosen on the shelf; the open book stays in memory.
  void DelBook();

  // ---- The book's file on disk ----

  // The book's file is no longer the version read or last saved (a quick look).
  bool BookChangedOnDisk() const;
  // Reads the book again from its file, keeping the selected record (by number) and the caret.
  void ReloadBook();
  // ReloadBook in two steps, so that the reading (ReadBook) can run on a worker between them.
  BookReadRequest BeginReload();
  Result FinishReload(BookRead read);
  // The book changed on disk and nothing here is unsaved: CheckBookOnDisk would reload it.
  bool ReloadDue() const;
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
  // Shows the backup at backup_path in the open book's place as a view of that version: read on
  // its own, with password (the key in force when none), and read-only. The open book waits
  // behind it as it is, unsaved changes included; its path and file stay the book's. kLocked
  // when the key does not open the backup (ask for its password and call again); a backup that
  // does not open leaves everything as it was.
  [[nodiscard]] Result OpenBackup(const std::string& backup_path,
                                  std::optional<std::string_view> password = std::nullopt);
  // OpenBackup in two steps, so that the reading and any key derivation (ReadBook) can run on a
  // worker between them.
  [[nodiscard]] Result BeginOpenBackup(const std::string& backup_path,
                                       std::optional<std::string_view> password,
                                       BookReadRequest& request);
  [[nodiscard]] Result FinishOpenBackup(const BookReadRequest& request, BookRead read);
  // The backup shown as a view, or empty.
  const std::string& ViewedBackup() const { return viewed_backup_; }
  bool ViewingBackup() const { return !viewed_backup_.empty(); }
  // The open book comes back in place of the view, with the record that was current.
  void CloseBackupView();
  // The version viewed becomes the open book's records, enciphered under the book's own key (its
  // password stays), unsaved changes of the book included; the view closes. Nothing is written:
  // the next save makes it the newest version and keeps the one it replaces as a backup.
  [[nodiscard]] Result RestoreViewedBackup();
  // While there are unsaved changes, writes what turns the version of the book's file known into
  // the book as it would be saved to its recovery file ".NAME.vev.recovery" beside it (the
  // changed lines sealed as in the book, readable by its owner only); without any, removes it,
  // so that changes undone are never offered.
  [[nodiscard]] Result WriteRecoveryFile();
  // Deletes the recovery file (a save does it, and dropping the changes).
  void RemoveRecoveryFile();

  // ---- Merging other versions of the book ----

  // What a merge appends to the title of the other side's version of a record both sides
  // changed (GBK; " (冲突)" unless the window's language wants another).
  void SetConflictSuffix(std::string suffix) { conflict_suffix_ = std::move(suffix); }
  // The conflict copies that sync programs left beside the open book, those merged and waiting
  // for the save left out.
  std::vector<std::string> ConflictCopies() const;
  // Merges the conflict copy at copy_path into the book as unsaved changes, with password (the
  // key in force when none), over the backup both started from; the next save moves the copy
  // into the backups folder. kLocked when the key does not open it (ask for its password and
  // call again); nothing changes unless it is kOk.
  [[nodiscard]] Result MergeConflictCopy(const std::string& copy_path,
                                         std::optional<std::string_view> password,
                                         MergeSummary& summary);

  // ---- Record creation, removal and order ----

  // Appends a blank record titled "无标题", which becomes current when none is, so that typing
  // goes into it.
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
  // appended on the engine's thread. Records added, or a lock and unlock, in between are no
  // matter: the bodies are sealed again for where they land. kLocked while the book is locked
  // (finish after unlocking); kNoBook when another book was opened meanwhile.
  [[nodiscard]] Result BeginImport(std::vector<std::string> paths, text::EncodingChoice encoding,
                                   TextImportRequest& request);
  [[nodiscard]] Result FinishImport(TextImports imported);
  // Asks for text files (and their encoding) and imports each, stopping at the first that fails.
  // Without a current record the first record imported becomes current.
  void NInsSourceClick();
  // Replaces the editor's text with the clipboard's and commits it.
  void PasteFromClip();
  // Blank record, selected, filled from the clipboard; automatic_title takes its title from the
  // first non-blank line and turns word wrap on.
  void NewSourceFromClip(bool automatic_title);
  // Appends the clipboard's text on a new line after the editor's text and commits it.
  void NAppendClick();
  // Deletes the selected record, with the edit shown in it, and selects the one that followed it.
  void DelSource();
  // Brings back the record deleted last at its place and shows it (unless the filter hides it);
  // records deleted before it come back one by one in turn, until the book is saved, closed,
  // locked or re-keyed.
  void UndoDelSource();
  [[nodiscard]] bool CanUndoDelSource() const { return book_.CanRestoreDeleted(); }
  // Exchanges the selected record with its neighbour (direction -1 up, +1 down), then shows
  // the selected record again (SpeedMoveUpClick / SpeedMoveDownClick).
  void MoveRecord(int direction);
  // Asks for a book file and embeds it as a BOOK record.
  void NIncludeBookClick();
  [[nodiscard]] Result IncludeBookFile(const std::string& path);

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

  // ---- Texts of records, and a new key in one step ----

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
  // its file beside it (ClassicCopyPathOf) and saves it.
  [[nodiscard]] Result UpgradeToStrong();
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
  // The same with the cipher derived on a worker (Book::Unlock).
  [[nodiscard]] Result Unlock(std::string_view password, OpenedCipher opened);
  // The document itself, and the book folder with its books and the one chosen.
  const Book& Document() const { return book_; }
  BookShelf& Shelf() { return shelf_; }
  const BookShelf& Shelf() const { return shelf_; }

  // ---- Finding ----

  // A copy of the open book for SearchBook (engine/book_search.h), with the text of a pending
  // edit; empty without a verified book.
  [[nodiscard]] BookSnapshot SearchSnapshot() const;

  // ---- State ----

  const std::string& BookPath() const { return book_path_; }
  int CurIndex() const { return cur_index_; }
  const std::string& CurHeader() const { return cur_header_; }
  bool Modified() const { return modified_; }
  int SelectedTitleRow() const { return selected_title_row_; }
  // The open book differs from its file: a pending edit of the current record (in the editor or
  // in the title or information box), or any change to its lines since it was read or last
  // saved (also when its file was deleted). A changed caret mark alone is none.
  bool HasUnsavedChanges() const;
  // A load, save or change of key of the book is under way: commands that would replace, reload
  // or save the book are refused meanwhile.
  bool Busy() const { return loading_ || saving_ || rekeyer_.Running(); }
  // A save was begun and is not finished yet.
  bool Saving() const { return saving_; }
  // A change of the book's key was begun and is not finished yet.
  bool ReKeying() const { return rekeyer_.Running(); }

 private:
  Result RejectBook(Result verdict);
  [[nodiscard]] Result ReportReKey(Result adopted, ReKeyOutcome outcome,
                                   const std::string& copy_path);
  void CommitPending();
  // What an unlock came to, shown: the titles and the record locked on, or why it stays locked.
  Result AdoptUnlock(Result unlocked);
  void TakeSave(BookSave& save);
  void RunSelection();
  void SelectAndShow(int row);
  // The first of the records just added, from first_added on, that the filter shows becomes
  // current when no record is.
  void ShowAddedIfNoneCurrent(std::size_t first_added);
  [[nodiscard]] Result AppendImports(TextImports imported);
  void ShowNoRecord();
  int FirstVisibleFrom(std::size_t index) const;
  bool RecordSelected() const;
  void Status(std::string_view utf8_text);
  void ShowKeyFingerprints(const std::string& stored, FingerprintColour colour);
  void SetBookReady(bool ready);
  void AppendSealedRecord(std::string title, std::string_view type, std::string stored_body);
  void SetCurrentTitle(std::string title);
  void ShowBookList();
  void ShowFileError(const char* utf8_what, const std::string& path);
  bool TitleBoxPending() const;
  bool InfoBoxPending() const;
  void CommitBoxes();
  void ShowRecordEditable();
  [[nodiscard]] Result ReadRecordSource(const std::string& path, std::string& bytes);
  [[nodiscard]] Result AdoptConflictCopy(const BookSave& save);
  bool RefusedInBackupView();
  // The version of the file read or last written, kept (enciphered) as the base of a merge with
  // a version another program wrote meanwhile.
  void KeepBase(const format::Lines& lines) { base_lines_ = lines; }
  bool BaseKnown() const;
  // Merges the version on disk into the book, record by record, and hands back its save.
  [[nodiscard]] SaveStep MergeVersionOnDisk();
  // Shows the merged book, the record that was current still current where it went.
  void ShowMerged(const BookMerge& merge);
  // Once saved, the merged conflict copies go into the backups folder.
  void PutAwayMergedCopies();
  void ShowLiveBook();
  format::Lines LinesAsSaved() const;

  WindowPort& port_;
  Book& book_;
  BookStore& store_;
  BookShelf& shelf_;
  ReKeyer& rekeyer_;
  std::string book_path_;
  std::string import_book_path_;  // the book an import was begun for
  int locked_index_ = -1;
  std::size_t locked_caret_ = 0;
  bool identify_reads_ = true;
  bool allow_costly_key_ = false;
  int cur_index_ = -1;
  std::string cur_header_;
  bool modified_ = false;
  bool saving_ = false;
  std::optional<NoBackup> no_backup_;

  int selected_title_row_ = -1;

  bool loading_ = false;  // between BeginLoadBook and FinishLoadBook
  int reload_row_ = -1;   // the record current when a reload began
  std::size_t reload_caret_ = 0;
  bool book_deleted_ = false;  // the open book's file was deleted here
  std::optional<text::FindPattern> title_filter_;

  format::Lines base_lines_;
  std::vector<std::string> merged_copies_;  // moved into the backups by the next save
  std::string conflict_suffix_{kConflictSuffix};

  // While a backup is viewed: the open book behind it, and where it was.
  std::string viewed_backup_;
  std::unique_ptr<Book> live_book_;
  int live_index_ = -1;
  std::size_t live_caret_ = 0;
};

}  // namespace vev::engine
