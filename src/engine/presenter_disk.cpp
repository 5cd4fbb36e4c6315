// The open book's file on disk: a look whether another program changed it, reloading it, and its
// lock held for other writers.
#include <utility>

#include "engine/presenter_output.h"
#include "engine/save_presenter.h"
#include "engine/status_texts.h"

namespace vev::engine {

bool SavePresenter::BookChangedOnDisk() const {
  return book_.State() != BookState::kNoBook && store_.ChangedOnDisk(state_.book_path);
}

void SavePresenter::ReloadBook() {
  if (state_.Busy() || state_.ViewingBackup()) return;
  (void)FinishReload(ReadBook(BeginReload()));
}

BookReadRequest SavePresenter::BeginReload() {
  if (!state_.Busy() && !state_.ViewingBackup()) {
    reload_row_ = state_.cur_index;
    reload_caret_ = port_.EditorCaret();
  }
  return books_.BeginLoadBook(state_.book_path);
}

// The record that was current is shown again, by its number, with its caret.
Result SavePresenter::FinishReload(BookRead read) {
  const Result loaded = books_.FinishLoadBook(std::move(read), /*select_first=*/false);
  if (loaded == Result::kOk) recovery_.OfferRecovery();
  const int row = std::exchange(reload_row_, -1);
  if (!book_.Ready() || book_.Titles().empty()) return loaded;
  const bool same_row = row >= 0 && static_cast<std::size_t>(row) < book_.Titles().size();
  records_.ListCapClick(same_row ? row : 0);
  if (same_row) port_.SetEditorCaret(reload_caret_);
  return loaded;
}

bool SavePresenter::ReloadDue() const {
  return !state_.Busy() && !state_.ViewingBackup() && BookChangedOnDisk() && !HasUnsavedChanges();
}

void SavePresenter::CheckBookOnDisk() {
  if (state_.Busy() || state_.ViewingBackup() || !BookChangedOnDisk()) return;
  if (HasUnsavedChanges()) {
    ShowStatus(port_, texts::kChangedOnDisk);
    return;
  }
  ReloadBook();
  ShowStatus(port_, texts::kReloaded);
}

void SavePresenter::HoldBookLock(const std::string& path) {
  store_.HoldLock(path);
}

void SavePresenter::HoldBookLock(BookLock lock) {
  store_.AdoptLock(std::move(lock));
}

void SavePresenter::ReleaseBookLock() {
  store_.ReleaseLock();
}

}  // namespace vev::engine
