// Unsaved changes kept beside the book while the window runs.
#include <unistd.h>

#include "engine/book_file.h"
#include "engine/record_presenter.h"
#include "engine/status_texts.h"
#include "engine/text_rules.h"
#include "format/book_layout.h"
#include "format/tag_fields.h"
#include "text/gb_codec.h"

namespace vev::engine {
// The book's lines as a save would write them now, without committing anything.
format::Lines RecordPresenter::LinesAsSaved() const {
  format::Lines lines = book_.Lines();
  if (RecordSelected()) {
    const auto index = static_cast<std::size_t>(cur_index_);
    const bool title_pending = TitleBoxPending();
    const bool info_pending = InfoBoxPending();
    if (title_pending || info_pending) {
      std::string header = cur_header_;
      if (title_pending) {
        format::SetTagValue(
            header, "CAP",
            book_.Seal(TrimLowBytes(port_.TitleBoxText()), index, FieldKind::kTitle));
      }
      if (info_pending) {
        format::SetTagValue(header, "INF",
                            book_.Seal(TrimLowBytes(port_.InfoBoxText()), index, FieldKind::kInfo));
      }
      lines.Set(format::HeaderLineOf(index), std::move(header));
    }
    if (modified_) {
      while (lines.size() <= format::BodyLineOf(index)) lines.emplace_back();
      lines.Set(format::BodyLineOf(index), book_.Seal(port_.EditorText(), index, FieldKind::kBody));
    }
  }
  return book_.StampedCopy(std::move(lines));
}

Result RecordPresenter::WriteRecoveryFile() {
  // The book behind a backup's view cannot change; its file was written when the view opened.
  if (!book_.Ready() || ViewingBackup()) return Result::kOk;
  if (!HasUnsavedChanges()) {
    RemoveRecoveryFile();
    return Result::kOk;
  }
  // Only what differs from the version of the file known, never through a link.
  return store_.WriteRecovery(book_path_, LinesAsSaved()) ? Result::kOk : Result::kWriteFailed;
}

void RecordPresenter::RemoveRecoveryFile() {
  if (!book_path_.empty()) ::unlink(RecoveryPathOf(book_path_).c_str());
}

// The store finds the recovery file; the question comes after the load, and taking it makes its
// lines the open book's, unsaved, shown as any book's. One made from another version of the file
// cannot be applied: it is kept aside, and the status bar says where.
void RecordPresenter::OfferRecovery() {
  if (!book_.Ready() || Busy()) return;
  FoundRecovery found = store_.FindRecovery(book_path_, book_);
  if (found.kind == FoundRecovery::Kind::kKept) {
    Status(std::string(texts::kRecoveryKept) +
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
  const bool first_shown = cur_index_ >= 0 || book_.RecordCount() == 0;
  if (!book_.AdoptUnsaved(std::move(found.lines))) return;
  port_.ShowTitles(book_.Titles());
  SelectAndShow(first_shown && book_.RecordCount() > 0 ? 0 : -1);
  Status(texts::kRecovered);
}

}  // namespace vev::engine
