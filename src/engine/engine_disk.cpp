// The open book's file on disk: writing it back only over the version read, the question when
// another program changed it, and reloading it.
#include <ctime>

#include "engine/engine.h"
#include "engine/status_texts.h"
#include "engine/text_rules.h"
#include "text/gb_codec.h"

namespace vev::engine {

// Makes one attempt to save. Only kSaved clears lines_changed_ and removes the recovery file;
// after other outcomes both remain, so the edits can still be saved or recovered.
Result Engine::WriteBook(bool overwrite, bool ask_when_changed) {
  switch (store_.Save(book_path_, book_lines_, overwrite)) {
    case BookStore::SaveOutcome::kSaved:
      lines_changed_ = false;
      RemoveRecoveryFile();
      Status(texts::kSaved);
      return Result::kOk;
    case BookStore::SaveOutcome::kChangedOnDisk:
      // Callers that must not raise a question pass false and get kChanged with the file
      // untouched.
      if (ask_when_changed) return ResolveChangedOnDisk();
      Status(texts::kChangedNotSaved);
      return Result::kChanged;
    case BookStore::SaveOutcome::kFailed:
      break;
  }
  Status(texts::kSaveFailed);
  return Result::kWriteFailed;
}

Result Engine::ResolveChangedOnDisk() {
  switch (port_.AskBookChangedOnDisk()) {
    case ChangedOnDiskAnswer::kReload:
      ReloadBook();
      // Reloading drops the edits instead of writing them, so the caller is not told kOk.
      return Result::kChanged;
    case ChangedOnDiskAnswer::kSaveCopy:
      return SaveConflictCopy();
    case ChangedOnDiskAnswer::kOverwrite:
      return WriteBook(/*overwrite=*/true);
    case ChangedOnDiskAnswer::kCancel:
      break;
  }
  Status(texts::kChangedNotSaved);
  return Result::kChanged;
}

// The copy becomes the open book: later saves go to it, and the changed file stays as it is.
Result Engine::SaveConflictCopy() {
  const std::string copy = ConflictCopyPath(book_path_, std::time(nullptr));
  // The book moves to the copy only after this write succeeds; on failure it keeps its path, its
  // changed flag and its recovery file.
  if (!store_.SaveAsNew(copy, book_lines_)) {
    Status(texts::kSaveFailed);
    return Result::kWriteFailed;
  }
  RemoveRecoveryFile();
  book_path_ = copy;
  lines_changed_ = false;
  ScanBookFolder(book_folder_);
  const std::string file_name = copy.substr(copy.rfind('/') + 1);
  const std::string name = NameFromFileName(FileStem(copy));
  selected_book_row_ = RowOfNewBook(file_name, name);
  port_.ShowBookList(book_names_, selected_book_row_);
  Status(std::string(texts::kSavedAsCopy) + text::Utf8FromBytes(name));
  return Result::kOk;
}

bool Engine::BookChangedOnDisk() const {
  return book_read_ && store_.ChangedOnDisk(book_path_);
}

void Engine::ReloadBook() {
  if (busy_) return;
  // Both are read before LoadBook, which resets the selection and empties the editor.
  const int row = cur_index_;
  const std::size_t caret = port_.EditorCaret();
  (void)LoadBook(book_path_, /*select_first=*/false);
  if (!book_ready_ || titles_.empty()) return;
  // The reloaded book may have fewer records. If the old row is gone, the first record is shown
  // and the old caret, which belonged to other text, is dropped.
  const bool same_row = row >= 0 && static_cast<std::size_t>(row) < titles_.size();
  SelectAndShow(same_row ? row : 0);
  if (same_row) port_.SetEditorCaret(caret);
}

void Engine::CheckBookOnDisk() {
  if (busy_ || !BookChangedOnDisk()) return;
  // Reloading would throw away pending edits, so the user is only told; the question follows when
  // the book is saved.
  if (HasUnsavedChanges()) {
    Status(texts::kChangedOnDisk);
    return;
  }
  ReloadBook();
  Status(texts::kReloaded);
}

void Engine::HoldBookLock(const std::string& path) {
  store_.HoldLock(path);
}

void Engine::ReleaseBookLock() {
  store_.ReleaseLock();
}

}  // namespace vev::engine
