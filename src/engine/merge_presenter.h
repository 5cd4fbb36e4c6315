#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/book.h"
#include "engine/book_merge.h"
#include "engine/book_store.h"
#include "engine/merge_input_check.h"
#include "engine/presenter_state.h"
#include "engine/record_presenter.h"
#include "engine/result.h"
#include "engine/window_port.h"
#include "format/line_list.h"

namespace vev::engine {

// Other versions of the open book merged into it record by record: the version another program
// wrote over its file meanwhile (a save's answer to a book changed on disk), and the conflict
// copies that sync programs leave beside it.
class MergePresenter {
 public:
  MergePresenter(WindowPort& port, Book& book, BookStore& store, PresenterState& state,
                 RecordPresenter& records);
  MergePresenter(const MergePresenter&) = delete;
  MergePresenter& operator=(const MergePresenter&) = delete;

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
  // Why the last conflict copy that opened was not merged: it is not whole (kDamaged).
  MergeInputFault LastCopyFault() const { return last_copy_fault_; }
  // The titles (GBK) of the records the last merge kept in both versions.
  const std::vector<std::string>& KeptTwiceTitles() const { return kept_twice_titles_; }

  // The version of the file read or last written, kept (enciphered) as the base of a merge with
  // a version another program wrote meanwhile.
  void KeepBase(const format::Lines& lines) { base_lines_ = lines; }
  bool BaseKnown() const;
  // Merges the version on disk into the book, record by record (kChanged when it cannot).
  [[nodiscard]] Result MergeVersionOnDisk(MergeSummary& summary);
  // Once saved, the merged conflict copies go into the backups folder; another book opened
  // forgets them.
  void PutAwayMergedCopies();
  void ForgetMergedCopies() { merged_copies_.clear(); }

 private:
  // Shows the merged book, the record that was current still current where it went.
  void ShowMerged(const BookMerge& merge);
  void NoteKeptTwice(const BookMerge& merge);

  WindowPort& port_;
  Book& book_;
  BookStore& store_;
  PresenterState& state_;
  RecordPresenter& records_;
  format::Lines base_lines_;
  std::vector<std::string> merged_copies_;  // moved into the backups by the next save
  std::string conflict_suffix_{kConflictSuffix};
  MergeInputFault last_copy_fault_ = MergeInputFault::kNone;
  std::vector<std::string> kept_twice_titles_;
};

}  // namespace vev::engine
