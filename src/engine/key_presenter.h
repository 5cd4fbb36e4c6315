#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "engine/backup_presenter.h"
#include "engine/book.h"
#include "engine/book_cipher.h"
#include "engine/book_shelf.h"
#include "engine/presenter_state.h"
#include "engine/record_presenter.h"
#include "engine/recovery_presenter.h"
#include "engine/rekeyer.h"
#include "engine/result.h"
#include "engine/save_presenter.h"
#include "engine/window_port.h"

namespace vev::engine {

// The open book's key: locking and unlocking the book, a new password and the upgrade of a
// classic book to a strong one.
class KeyPresenter {
 public:
  KeyPresenter(WindowPort& port, Book& book, BookShelf& shelf, ReKeyer& rekeyer,
               PresenterState& state, RecordPresenter& records, RecoveryPresenter& recovery,
               BackupPresenter& backups, SavePresenter& saving);
  KeyPresenter(const KeyPresenter&) = delete;
  KeyPresenter& operator=(const KeyPresenter&) = delete;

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

  // ---- A new key ----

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
  // With fresh, the strong book takes that password instead of the one in force (a classic book
  // under the empty password gets one as it becomes strong).
  [[nodiscard]] Result BeginUpgrade(BookReKey& rekey,
                                    std::optional<std::string_view> fresh = std::nullopt);
  [[nodiscard]] Result BeginChangePassword(std::string_view current, std::string_view fresh,
                                           BookReKey& rekey);
  [[nodiscard]] Result FinishReKey(const BookReKey& rekey, ReKeyDone done, BookSave& save);
  void CancelReKey();
  // Whether password is the one the open book was opened with (compared in constant time), so
  // that a dialog can say at once that the current password is wrong.
  bool IsCurrentPassword(std::string_view password) const;
  // A change of the book's key was begun and is not finished yet.
  bool ReKeying() const { return rekeyer_.Running(); }

 private:
  // What an unlock came to, shown: the titles and the record locked on, or why it stays locked.
  Result AdoptUnlock(Result unlocked);
  [[nodiscard]] Result ReportReKey(Result adopted, ReKeyOutcome outcome,
                                   const std::string& copy_path);

  WindowPort& port_;
  Book& book_;
  BookShelf& shelf_;
  ReKeyer& rekeyer_;
  PresenterState& state_;
  RecordPresenter& records_;
  RecoveryPresenter& recovery_;
  BackupPresenter& backups_;
  SavePresenter& saving_;
  int locked_index_ = -1;  // the record current when the book was locked, and its caret
  std::size_t locked_caret_ = 0;
};

}  // namespace vev::engine
