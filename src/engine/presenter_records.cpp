// The current record: browsing and selecting records, new, deleted and moved records, and the
// record's fields.
#include <algorithm>
#include <climits>
#include <utility>

#include "crypto/secure_bytes.h"
#include "engine/book_fields.h"
#include "engine/presenter_output.h"
#include "engine/record_presenter.h"
#include "engine/status_texts.h"
#include "engine/text_rules.h"
#include "format/book_layout.h"
#include "format/record_header.h"
#include "format/tag_fields.h"
#include "text/gb_codec.h"

namespace vev::engine {
namespace {

using format::BodyLineOf;
using format::HeaderLineOf;

// Keeps the picked row, the current record, the editor and the title and info boxes in step with
// the book. A pick is held in selected_row until RunSelection turns it into cur_index, after
// committing an edit of the record being left. Deleting, restoring and moving records end in that
// same path, so the window is refreshed in one place. Edits of title, info, wrap and mark change
// the shared cur_header first and CommitRecordHeader follows, so cur_header has to belong to the
// current record.
constexpr std::size_t kHeadTitleMax = 256;

}  // namespace

RecordPresenter::RecordPresenter(WindowPort& port, Book& book, PresenterState& state)
    : port_(port), book_(book), state_(state) {}

// With three titles, indexes 0 to 2 pass while -1 and 3 do not. Callers rely on this test before
// they cast cur_index to an unsigned index.
bool RecordPresenter::RecordSelected() const {
  return state_.cur_index >= 0 &&
         static_cast<std::size_t>(state_.cur_index) < book_.Titles().size();
}

void RecordPresenter::ShowRecordEditable() {
  const bool editable = RecordSelected() && !state_.ViewingBackup();
  const std::string hint =
      !editable && book_.Ready() ? text::BytesFromUtf8(texts::kNewRecordHint) : std::string();
  port_.SetRecordEditable(editable, hint);
}

void RecordPresenter::ShowBookReady(bool ready) {
  port_.SetRecordMenuAutoPopup(ready);
  ShowRecordEditable();
}

// Only notes the pick; the current record stays until RunSelection. A row outside the book becomes
// -1, which RunSelection then shows as no record.
void RecordPresenter::SelectTitleRow(int row) {
  const bool valid = row >= 0 && static_cast<std::size_t>(row) < book_.RecordCount();
  state_.selected_row = valid ? row : -1;
}

void RecordPresenter::ListCapClick(int row) {
  SelectTitleRow(row);
  ListCapClick();
}

void RecordPresenter::ListCapClick() {
  RunSelection();
}

void RecordPresenter::RunSelection() {
  // The edit belongs to the old cur_index, so it is committed before the index moves on.
  if (state_.modified) CommitRecordBody();
  state_.cur_index = state_.selected_row;
  if (!RecordSelected()) state_.cur_index = -1;
  // The list's highlight, the editor and both boxes follow the current record on every path.
  port_.SelectTitleRow(state_.cur_index);
  if (state_.cur_index < 0) {
    ShowNoRecord();
    return;
  }
  ShowRecordEditable();
  const auto index = static_cast<std::size_t>(state_.cur_index);
  state_.cur_header = book_.Lines()[HeaderLineOf(index)];
  port_.SetInfoBoxText(
      OpenFor(book_, format::StoredInfo(state_.cur_header), index, FieldKind::kInfo));
  port_.SetTitleBoxText(book_.Titles()[index]);
  // A record without a body line is shown as empty instead of reading past the last line.
  const std::string_view stored =
      HasBody(book_, index) ? book_.Lines()[BodyLineOf(index)] : std::string_view();
  ShowStatus(port_, texts::kDeciphering);
  // Text that was already opened is used for record 0 alone, which saves opening its body again.
  // The exchange clears the pointer, so a later visit to record 0 opens the stored body.
  std::string body = first_text_ && index == 0 ? std::move(*std::exchange(first_text_, nullptr))
                                               : OpenFor(book_, stored, index, FieldKind::kBody);
  ShowStatus(port_, texts::kDeciphered);
  ApplyWordWrap(format::WordWrapOn(state_.cur_header));
  port_.GiveEditorText(std::move(body));
  state_.modified = false;
  port_.SetStatusText(text::BytesFromUtf8(texts::kByteCountHead) +
                      std::to_string(port_.EditorTextSize()) +
                      text::BytesFromUtf8(texts::kByteCountTail));
}

// Hands over the opened text and selects row 0. The reset afterwards matters when the selection
// did not take the text: in an empty book row 0 becomes -1, and the text must not turn up at a
// later selection.
void RecordPresenter::ShowFirstRecord(std::shared_ptr<std::string> text) {
  first_text_ = std::move(text);
  ListCapClick(0);
  first_text_ = nullptr;
}

// Expects cur_index to be -1 already, since ShowRecordEditable reads it. The emptied cur_header
// also makes the title and info commands return early.
void RecordPresenter::ShowNoRecord() {
  port_.SetEditorText({});
  port_.SetTitleBoxText({});
  port_.SetInfoBoxText({});
  state_.cur_header.clear();
  state_.modified = false;
  ShowRecordEditable();
}

void RecordPresenter::ApplyWordWrap(bool wrap) {
  if (port_.EditorWordWrap() != wrap) port_.SetEditorWordWrap(wrap);
}

void RecordPresenter::NewSource() {
  if (RefusedInBackupView(port_, state_)) return;
  if (!book_.Ready()) return;
  std::string title = text::BytesFromUtf8(texts::kUntitled);
  port_.AppendTitle(title);
  book_.Append(std::move(title), "SRC", {});
  ShowAddedIfNoneCurrent(book_.RecordCount() - 1);
}

// Adding records does not take the user away from a current one. With none current, the first
// added record that the filter lets through is shown, or nothing if there is none.
void RecordPresenter::ShowAddedIfNoneCurrent(std::size_t first_added) {
  if (state_.cur_index >= 0) return;
  const int row = FirstVisibleFrom(first_added);
  if (row >= 0) ListCapClick(row);
}

void RecordPresenter::DelSource() {
  if (RefusedInBackupView(port_, state_)) return;
  if (!RecordSelected()) return;
  // What comes back on undo is what was shown.
  if (state_.modified) CommitRecordBody();
  const auto index = static_cast<std::size_t>(state_.cur_index);
  book_.Delete(index);
  port_.RemoveTitleAt(state_.cur_index);
  // The index now belongs to the record that followed: after deleting 2, the old 3 is at 2. An
  // edit still flagged here would be committed into that record by RunSelection.
  state_.modified = false;
  // The next record still in the list, or none: never one the filter hides.
  ListCapClick(FirstVisibleFrom(index));
}

void RecordPresenter::UndoDelSource() {
  if (RefusedInBackupView(port_, state_)) return;
  if (!book_.Ready() || !book_.CanRestoreDeleted()) return;
  // Done while cur_index still names the edited record, as the restored one may shift the indexes.
  if (state_.modified) CommitRecordBody();
  const std::optional<std::size_t> index = book_.RestoreDeleted();
  if (!index) return;
  port_.ShowTitles(book_.Titles());
  // Under a filter that hides it, the record is back in the book but the next listed one shows.
  ListCapClick(TitleVisible(*index) ? static_cast<int>(*index) : FirstVisibleFrom(*index));
}

// Swaps the picked record with its neighbour: with row 2 picked, -1 leads to row 1, and zero or a
// positive direction to row 3. At either end nothing is swapped, but the pick is still selected.
void RecordPresenter::MoveRecord(int direction) {
  if (RefusedInBackupView(port_, state_)) return;
  if (state_.modified) CommitRecordBody();
  const int i = state_.selected_row;
  const int j = i + (direction < 0 ? -1 : 1);
  if (i >= 0 && j >= 0 && static_cast<std::size_t>(j) < book_.Titles().size()) {
    const auto a = static_cast<std::size_t>(i);
    const auto b = static_cast<std::size_t>(j);
    book_.Swap(a, b);
    port_.SetTitleAt(i, book_.Titles()[a]);
    port_.SetTitleAt(j, book_.Titles()[b]);
    state_.selected_row = j;
    port_.SelectTitleRow(j);
  }
  if (state_.selected_row >= 0) ListCapClick();
}

void RecordPresenter::CommitTitleEdit() {
  if (RefusedInBackupView(port_, state_)) return;
  if (state_.cur_header.empty() || !RecordSelected()) return;
  if (TitleBoxPending()) {
    SetCurrentTitle(std::string(TrimLowBytes(port_.TitleBoxText())));
    CommitRecordHeader();
  }
  ShowStatus(port_, texts::kTitleChanged);
  LeaveIfHidden();
}

void RecordPresenter::EditInfoExit() {
  if (RefusedInBackupView(port_, state_)) return;
  if (state_.cur_header.empty() || !RecordSelected()) return;
  if (InfoBoxPending()) {
    const std::string info(TrimLowBytes(port_.InfoBoxText()));
    // Sealed for this index and field kind, the same pair RunSelection uses to open it.
    format::SetStoredInfo(
        state_.cur_header,
        SealFor(book_, info, static_cast<std::size_t>(state_.cur_index), FieldKind::kInfo));
    CommitRecordHeader();
  }
  ShowStatus(port_, texts::kInfoChanged);
}

void RecordPresenter::NSetHeadClick() {
  if (RefusedInBackupView(port_, state_)) return;
  const std::vector<std::string> lines = port_.EditorLines();
  auto line = std::find_if(lines.begin(), lines.end(),
                           [](const std::string& l) { return !TrimLowBytes(l).empty(); });
  if (line == lines.end()) return;
  // Cut by bytes, so a 300-byte line gives a title of at most 256 bytes.
  std::string title(CutAtCharBoundary(TrimLowBytes(*line), kHeadTitleMax));
  if (title.empty()) return;
  port_.SetTitleBoxText(title);
  if (state_.cur_header.empty() || !RecordSelected()) return;
  SetCurrentTitle(std::move(title));
  CommitRecordHeader();
  LeaveIfHidden();
}

// Needs a selected record. The header is read back from the book so that a following
// CommitRecordHeader does not work from one with the old title.
void RecordPresenter::SetCurrentTitle(std::string title) {
  const auto index = static_cast<std::size_t>(state_.cur_index);
  port_.SetTitleAt(state_.cur_index, title);
  book_.SetTitle(index, std::move(title));
  state_.cur_header = HeaderOf(book_, index);
}

// A new title may no longer pass the filter. The boxes are committed first, because RunSelection
// commits only the body and ShowNoRecord empties them.
void RecordPresenter::LeaveIfHidden() {
  if (!RecordSelected() || TitleVisible(static_cast<std::size_t>(state_.cur_index))) return;
  CommitBoxes();
  ListCapClick(-1);
}

void RecordPresenter::SetRecordWrap(bool on) {
  if (RefusedInBackupView(port_, state_)) return;
  format::SetWordWrap(state_.cur_header, on);
  CommitRecordHeader();
  ApplyWordWrap(on);
}

// The mark is written with the next save, but a moved caret alone is no change worth a
// question before quitting.
void RecordPresenter::SetMark() {
  if (RefusedInBackupView(port_, state_)) return;
  const bool lines_changed = book_.Changed();
  const std::uint64_t lines_version = book_.Version();
  // Clamped so that the cast to a signed 32-bit mark cannot turn negative.
  const std::size_t caret = std::min<std::size_t>(port_.EditorCaret(), INT32_MAX);
  format::SetCaretMark(state_.cur_header, static_cast<std::int32_t>(caret));
  CommitRecordHeader();
  book_.RestoreChangeState(lines_changed, lines_version);
}

// A mark of 0 counts as none and leaves the caret alone; 120 moves it to 120, and a negative mark
// to the start.
void RecordPresenter::NUseMarkClick() {
  const std::int32_t mark = format::CaretMark(state_.cur_header);
  if (mark == 0) return;
  port_.SetEditorCaret(mark < 0 ? 0 : static_cast<std::size_t>(mark));
}

}  // namespace vev::engine
