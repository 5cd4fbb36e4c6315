// The current record's pending edit: what the editor and the boxes hold that the book does not
// hold yet, stored when the record is left, and as a save would store it.
#include "crypto/secure_bytes.h"
#include "engine/book_fields.h"
#include "engine/presenter_output.h"
#include "engine/record_presenter.h"
#include "engine/status_texts.h"
#include "engine/text_rules.h"
#include "format/book_layout.h"
#include "format/record_header.h"
#include "format/tag_fields.h"

namespace vev::engine {
namespace {

// A box holds an edit when it no longer shows the stored field byte for byte and its trimmed
// text differs too: an untouched field keeps its spaces, a trimmed edit is no new change.
bool BoxDiffers(std::string_view box, std::string_view stored) {
  return box != stored && TrimLowBytes(box) != stored;
}

}  // namespace

bool RecordPresenter::TitleBoxPending() const {
  if (state_.cur_header.empty() || !RecordSelected()) return false;
  return BoxDiffers(port_.TitleBoxText(),
                    book_.Titles()[static_cast<std::size_t>(state_.cur_index)]);
}

bool RecordPresenter::InfoBoxPending() const {
  if (state_.cur_header.empty() || !RecordSelected()) return false;
  return BoxDiffers(port_.InfoBoxText(),
                    OpenFor(book_, format::StoredInfo(state_.cur_header),
                            static_cast<std::size_t>(state_.cur_index), FieldKind::kInfo));
}

// What the boxes hold is stored as leaving them would store it.
bool RecordPresenter::HasPendingEdit() const {
  return (state_.modified && RecordSelected()) || TitleBoxPending() || InfoBoxPending();
}

void RecordPresenter::CommitBoxes() {
  if (TitleBoxPending()) CommitTitleEdit();
  if (InfoBoxPending()) EditInfoExit();
}

// What the boxes and the editor hold is stored, as leaving them would store it.
void RecordPresenter::CommitPending() {
  CommitBoxes();
  if (state_.modified) CommitRecordBody();
}

void RecordPresenter::CommitRecordBody() {
  if (RefusedInBackupView(port_, state_)) return;
  if (!RecordSelected()) return;
  const auto index = static_cast<std::size_t>(state_.cur_index);
  book_.SetText(index, port_.EditorText());
  ShowStatus(port_, texts::kCommitted);
  state_.modified = false;
  port_.MarkEditorClean();
}

void RecordPresenter::CommitRecordHeader() {
  if (RefusedInBackupView(port_, state_)) return;
  if (state_.cur_header.empty() || !RecordSelected()) return;
  const auto index = static_cast<std::size_t>(state_.cur_index);
  book_.SetHeader(index, state_.cur_header);
}

void RecordPresenter::MemoSourceChange() {
  // A backup is only viewed: the read-only editor takes no typing.
  if (state_.ViewingBackup()) return;
  state_.modified = true;
  ++state_.editor_edits;
}

// The book's lines as a save would write them now, without committing anything.
format::Lines RecordPresenter::LinesAsSaved() const {
  format::Lines lines = book_.Lines();
  if (RecordSelected()) {
    const auto index = static_cast<std::size_t>(state_.cur_index);
    const bool title_pending = TitleBoxPending();
    const bool info_pending = InfoBoxPending();
    if (title_pending || info_pending) {
      std::string header = state_.cur_header;
      if (title_pending) {
        format::SetStoredTitle(
            header, SealFor(book_, TrimLowBytes(port_.TitleBoxText()), index, FieldKind::kTitle));
      }
      if (info_pending) {
        format::SetStoredInfo(
            header, SealFor(book_, TrimLowBytes(port_.InfoBoxText()), index, FieldKind::kInfo));
      }
      lines.Set(format::HeaderLineOf(index), std::move(header));
    }
    if (state_.modified) {
      while (lines.size() <= format::BodyLineOf(index)) lines.emplace_back();
      lines.Set(format::BodyLineOf(index),
                SealFor(book_, port_.EditorText(), index, FieldKind::kBody));
    }
  }
  return StampedCopy(book_, std::move(lines));
}

}  // namespace vev::engine
