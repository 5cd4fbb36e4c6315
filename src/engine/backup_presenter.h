#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/book.h"
#include "engine/book_read.h"
#include "engine/presenter_state.h"
#include "engine/record_presenter.h"
#include "engine/recovery_presenter.h"
#include "engine/result.h"
#include "engine/window_port.h"

namespace vev::engine {

// The kept earlier versions of the open book: listed, shown one at a time as a read-only view in
// the book's place while the book waits behind it, and restored on request.
class BackupPresenter {
 public:
  BackupPresenter(WindowPort& port, Book& book, PresenterState& state, RecordPresenter& records,
                  RecoveryPresenter& recovery);
  BackupPresenter(const BackupPresenter&) = delete;
  BackupPresenter& operator=(const BackupPresenter&) = delete;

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
  const std::string& ViewedBackup() const { return state_.viewed_backup; }
  bool ViewingBackup() const { return state_.ViewingBackup(); }
  // The open book comes back in place of the view, with the record that was current.
  void CloseBackupView();
  // The version viewed becomes the open book's records, enciphered under the book's own key (its
  // password stays), unsaved changes of the book included; the view closes. Nothing is written:
  // the next save makes it the newest version and keeps the one it replaces as a backup.
  [[nodiscard]] Result RestoreViewedBackup();
  // The view goes (its texts wiped) and the book behind it is shown again, without a word.
  void ShowLiveBook();
  // While a backup is viewed, the open book waiting behind it.
  const Book& BookBehindView() const { return *live_book_; }

 private:
  WindowPort& port_;
  Book& book_;
  PresenterState& state_;
  RecordPresenter& records_;
  RecoveryPresenter& recovery_;
  std::unique_ptr<Book> live_book_;  // while a backup is viewed
  int live_index_ = -1;              // its current record and caret
  std::size_t live_caret_ = 0;
};

}  // namespace vev::engine
