/*
 * Searches the editor's text as bytes and shows the matches as cursor positions. Find rebuilds
 * spans_ and offsets_ together, one entry per match in the same order, and Highlight and the
 * selecting methods read them. The text can be edited between calls, so the stepping and replacing
 * methods run Find again before they use an index or a position. A step ends in Select, which
 * moves the editor's selection and writes the count to the status label.
 */
#include "app/record_find.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>
#include <algorithm>

#include "app/editor_positions.h"

namespace vev::app {

RecordFind::RecordFind(QPlainTextEdit& editor, QLabel& status)
    : QObject(&editor), editor_(editor), status_(status) {}

void RecordFind::SetPattern(const std::string& pattern, text::FindOptions options) {
  pattern_ = text::FindPattern(pattern, options);
  Find();
  Highlight();
  if (pattern_.empty()) {
    status_.clear();
    return;
  }
  // Starting from the selection's start, not its end, lets a match that begins there be chosen
  // again while the pattern is being typed longer.
  SelectForward(editor_.textCursor().selectionStart());
}

void RecordFind::Find() {
  spans_.clear();
  offsets_.clear();
  if (pattern_.empty()) return;
  const std::string bytes = EditorBytes(editor_);
  // Starts and ends go in as one flat list, to be converted in a single call: matches at byte 4,
  // length 2, and byte 10, length 3, give 4, 6, 10, 13. The loop below takes the positions back in
  // pairs.
  std::vector<std::size_t> both;
  for (const text::TextMatch& m : pattern_.FindAll(bytes)) {
    offsets_.push_back(m.offset);
    both.push_back(m.offset);
    both.push_back(m.offset + m.length);
  }
  const std::vector<int> positions = PositionsOfByteOffsets(*editor_.document(), both);
  for (std::size_t i = 0; i + 1 < positions.size(); i += 2) {
    spans_.push_back({positions[i], positions[i + 1]});
  }
}

void RecordFind::Highlight() {
  QList<QTextEdit::ExtraSelection> marks;
  QTextCharFormat format;
  format.setBackground(QColor(255, 230, 110));
  const std::size_t shown = std::min(spans_.size(), kMaxHighlights);
  for (std::size_t i = 0; i < shown; ++i) {
    QTextCursor cursor(editor_.document());
    cursor.setPosition(spans_[i].start);
    cursor.setPosition(spans_[i].end, QTextCursor::KeepAnchor);
    marks.append({cursor, format});
  }
  // This replaces the editor's whole list of extra selections, so an empty list of matches also
  // removes the old marks.
  editor_.setExtraSelections(marks);
}

void RecordFind::Clear() {
  // The pattern and the spans stay, so the next search step brings the highlights back.
  editor_.setExtraSelections({});
}

// The status text stays: it may be telling of something else by now (a record shown).
void RecordFind::Refresh() {
  Find();
  Highlight();
}

// Both ends must agree with a span; a selection of part of a match gives -1. It reads spans_, so
// Find has to come first.
int RecordFind::SelectedSpan() const {
  const QTextCursor cursor = editor_.textCursor();
  for (std::size_t i = 0; i < spans_.size(); ++i) {
    if (spans_[i].start == cursor.selectionStart() && spans_[i].end == cursor.selectionEnd()) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

void RecordFind::Next() {
  if (pattern_.empty()) return;
  Find();
  Highlight();
  // From the selection's end, so the match now selected is passed over but one that touches it is
  // not: with 2-4 selected, a match at 4-6 is next.
  SelectForward(editor_.textCursor().selectionEnd());
}

// The first match that starts at from or later, or the first of all after the end.
void RecordFind::SelectForward(int from) {
  if (spans_.empty()) {
    status_.setText(tr("未找到!"));
    return;
  }
  const auto at =
      std::find_if(spans_.begin(), spans_.end(), [from](const Span& s) { return s.start >= from; });
  if (at == spans_.end()) {
    Select(0, tr("已到末尾，从头继续"));
  } else {
    Select(static_cast<std::size_t>(at - spans_.begin()));
  }
}

void RecordFind::Previous() {
  if (pattern_.empty()) return;
  Find();
  Highlight();
  if (spans_.empty()) {
    status_.setText(tr("未找到!"));
    return;
  }
  // With matches 2-4, 6-8 and 10-12 and the last one selected, before is 10; the search from the
  // back stops at 6-8, one step in, and the index is 3 - 1 - 1 = 1.
  const int before = editor_.textCursor().selectionStart();
  const auto at = std::find_if(spans_.rbegin(), spans_.rend(),
                               [before](const Span& s) { return s.end <= before; });
  if (at == spans_.rend()) {
    Select(spans_.size() - 1, tr("已到开头，从末尾继续"));
  } else {
    Select(spans_.size() - 1 - static_cast<std::size_t>(at - spans_.rbegin()));
  }
}

bool RecordFind::SelectAtOffset(std::size_t offset) {
  Find();
  Highlight();
  // The binary search needs offsets_ in ascending order. For offsets 4, 10 and 20, asking for 11
  // selects the third match; asking for 21 fails, since this does not wrap.
  const auto at = std::lower_bound(offsets_.begin(), offsets_.end(), offset);
  if (at == offsets_.end()) {
    status_.setText(tr("未找到!"));
    return false;
  }
  Select(static_cast<std::size_t>(at - offsets_.begin()));
  return true;
}

void RecordFind::Select(std::size_t index, const QString& note) {
  QTextCursor cursor = editor_.textCursor();
  // The index must come from the present spans_. The anchor goes to the start and the caret to the
  // end.
  cursor.setPosition(spans_[index].start);
  cursor.setPosition(spans_[index].end, QTextCursor::KeepAnchor);
  editor_.setTextCursor(cursor);
  editor_.ensureCursorVisible();
  ShowCount(index, note);
}

void RecordFind::ShowCount(std::size_t index, const QString& note) {
  const QString count = tr("第 %1 / %2 处").arg(index + 1).arg(spans_.size());
  status_.setText(note.isEmpty() ? count : note + tr("：") + count);
}

void RecordFind::ReplaceCurrent(const QString& replacement) {
  if (pattern_.empty() || editor_.isReadOnly()) return;
  Find();
  if (SelectedSpan() >= 0) {
    QTextCursor cursor = editor_.textCursor();
    cursor.insertText(replacement);
    editor_.setTextCursor(cursor);  // the caret after the new text, so the search goes on there
  }
  // Searches afresh, because the insertion has moved the matches behind it.
  Next();
}

std::size_t RecordFind::ReplaceAll(const QString& replacement) {
  if (pattern_.empty() || editor_.isReadOnly()) return 0;
  Find();
  // Taken now, because the Find after the edit counts the matches in the new text, which the
  // replacement may itself contain.
  const std::size_t count = spans_.size();
  if (count == 0) {
    status_.setText(tr("未找到!"));
    return 0;
  }
  QTextCursor cursor(editor_.document());
  cursor.beginEditBlock();
  // From the last to the first, so the positions still to come stay where they were.
  for (auto span = spans_.rbegin(); span != spans_.rend(); ++span) {
    cursor.setPosition(span->start);
    cursor.setPosition(span->end, QTextCursor::KeepAnchor);
    cursor.insertText(replacement);
  }
  cursor.endEditBlock();
  editor_.setTextCursor(cursor);
  Find();
  Highlight();
  status_.setText(tr("已替换 %1 处").arg(count));
  return count;
}

}  // namespace vev::app
