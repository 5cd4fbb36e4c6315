// Unsaved changes kept beside the book while the window runs, and offered after a load.
#include <unistd.h>

#include "engine/book_file.h"
#include "engine/book_store.h"
#include "engine/presenter_output.h"
#include "engine/recovery_presenter.h"
#include "engine/status_texts.h"
#include "text/gb_codec.h"

namespace vev::engine {

RecoveryPresenter::RecoveryPresenter(WindowPort& port, Book& book, BookStore& store,
                                     PresenterState& state, RecordPresenter& records)
    : port_(port), book_(book), store_(store), state_(state), records_(records) {}

Result RecoveryPresenter::WriteRecoveryFile() {
  // The book behind a backup's view cannot change; its file was written when the view opened.
  if (!book_.Ready() || state_.ViewingBackup()) return Result::kOk;
  if (!book_.Changed() && !records_.HasPendingEdit()) {
    RemoveRecoveryFile();
    return Result::kOk;
  }
  // Only what differs from the version of the file known, never through a link.
  return store_.WriteRecovery(state_.book_path, records_.LinesAsSaved()) ? Result::kOk
                                                                         : Result::kWriteFailed;
}

void RecoveryPresenter::RemoveRecoveryFile() {
  if (!state_.book_path.empty()) ::unlink(RecoveryPathOf(state_.book_path).c_str());
}

// The store finds the recovery file; the question comes after the load, and taking it makes its
// lines the open book's, unsaved, shown as any book's. One made from another version of the file
// cannot be applied: it is kept aside, and the status bar says where.
void RecoveryPresenter::OfferRecovery() {
  if (!book_.Ready() || state_.Busy()) return;
  FoundRecovery found = store_.FindRecovery(state_.book_path, book_);
  if (found.kind == FoundRecovery::Kind::kKept) {
    ShowStatus(port_, std::string(texts::kRecoveryKept) +
                          text::Utf8FromBytes(found.kept_as.substr(found.kept_as.rfind('/') + 1)));
  }
  if (found.kind != FoundRecovery::Kind::kFound) return;
  switch (port_.AskRecover()) {
    case RecoverAnswer::kRecover:
      break;
    case RecoverAnswer::kDiscard:
      RemoveRecoveryFile();
      return;
    case RecoverAnswer::kLater:
      return;
  }
  // The first record is shown as the load showed it, or as it would have had the book on disk
  // held any.
  const bool first_shown = state_.cur_index >= 0 || book_.RecordCount() == 0;
  if (!book_.AdoptUnsaved(std::move(found.lines))) return;
  port_.ShowTitles(book_.Titles());
  records_.ListCapClick(first_shown && book_.RecordCount() > 0 ? 0 : -1);
  ShowStatus(port_, texts::kRecovered);
}

}  // namespace vev::engine
