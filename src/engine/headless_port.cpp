/*
 * Stores what it is told to show in plain members and answers questions at once from members set
 * beforehand, so no call waits for a user. Texts and lists are copied, so the caller's views need
 * not outlive the call. The questions also leave a trace, a count or the text passed in, which
 * shows that one was asked and not just how it was answered.
 */
#include "engine/headless_port.h"

#include <algorithm>

#include "format/line_list.h"

namespace vev::engine {

void HeadlessPort::ShowBookList(const std::vector<std::string>& names, int selected) {
  book_list = names;
  book_row = selected;
}

// A new list drops the selection; title_row stays -1 until SelectTitleRow is called.
void HeadlessPort::ShowTitles(const format::Lines& list) {
  titles.assign(list.begin(), list.end());
  title_row = -1;
}

void HeadlessPort::AppendTitle(std::string_view title) {
  titles.emplace_back(title);
}

// The row must exist, as erase checks no bounds. The selection goes whichever row is removed: with
// row 3 selected, removing row 1 leaves -1, not 2.
void HeadlessPort::RemoveTitleAt(int row) {
  titles.erase(titles.begin() + row);
  title_row = -1;
}

void HeadlessPort::SetTitleAt(int row, std::string_view title) {
  titles[static_cast<std::size_t>(row)] = title;
}

void HeadlessPort::SelectTitleRow(int row) {
  title_row = row;
}

void HeadlessPort::SetEditorText(std::string_view text) {
  editor_text = text;
  caret = 0;
  all_selected = false;
}

void HeadlessPort::SetEditorCaret(std::size_t offset) {
  // The end of the text is a valid caret: in a text of 4 bytes, offset 4 stays and offset 10
  // becomes 4.
  caret = std::min(offset, editor_text.size());
  all_selected = false;
}

void HeadlessPort::SelectAllEditorText() {
  caret = 0;
  all_selected = true;
}

std::vector<std::string> HeadlessPort::EditorLines() const {
  const format::Lines lines = format::SplitLines(editor_text);
  return {lines.begin(), lines.end()};
}

void HeadlessPort::SetEditorWordWrap(bool wrap) {
  word_wrap = wrap;
  // Counts calls, even one that sets the value already in force.
  ++wrap_changes;
}

void HeadlessPort::SetRecordEditable(bool editable, std::string_view hint) {
  record_editable = editable;
  editor_hint = hint;
}

void HeadlessPort::SetStatusText(std::string_view text) {
  status = text;
  if (keep_status_history) status_history.push_back(status);
}

void HeadlessPort::ShowFingerprints(std::string_view key, std::string_view book,
                                    FingerprintColour colour) {
  fingerprints_visible = true;
  key_line = key;
  book_line = book;
  fingerprint_colour = colour;
}

std::string HeadlessPort::AskTextFileToSave(std::string_view suggested) {
  suggested_name = suggested;
  return save_path;
}

bool HeadlessPort::AskYesNo(std::string_view text, std::string_view) {
  question = text;
  return answer_yes;
}

ChangedOnDiskAnswer HeadlessPort::AskBookChangedOnDisk(bool merge_is_default) {
  ++changed_on_disk_questions;
  merge_was_default = merge_is_default;
  return changed_on_disk_answer;
}

RecoverAnswer HeadlessPort::AskRecover() {
  ++recover_questions;
  return recover_answer;
}

}  // namespace vev::engine
