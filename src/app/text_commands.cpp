/*
 * Runs byte-level text functions over the editor, the title box or a selection. Text leaves the
 * widget as GBK bytes, passes through the function and is written back, with a separate path for
 * QPlainTextEdit and QLineEdit. The functions that can fail compute their results before any
 * widget is touched. ShellTarget and ShellOpen stand apart and hand a piece of text to the
 * desktop.
 */
#include "app/text_commands.h"

#include <QDesktopServices>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QUrl>

#include "app/editor_positions.h"
#include "app/gbk_text.h"

namespace vev::app {
namespace {

// The range of a GBK lead byte; 0x80 and 0xFF fall outside it and are treated as single bytes.
bool IsLeadByte(unsigned char b) {
  return b >= 0x81 && b <= 0xFE;
}

// For the bytes 81 61 61 with upper set, 81 is a lead byte, so the first 61 is skipped as its
// trail, and the second becomes 41, giving 81 61 41. A lead byte at the very end just ends the
// loop.
std::string ChangeAsciiCase(std::string_view gbk, bool upper) {
  std::string out(gbk);
  for (std::size_t i = 0; i < out.size(); ++i) {
    const auto b = static_cast<unsigned char>(out[i]);
    if (IsLeadByte(b)) {
      ++i;  // the trail byte may look like a letter
    } else if (upper && b >= 'a' && b <= 'z') {
      out[i] = static_cast<char>(b - 'a' + 'A');
    } else if (!upper && b >= 'A' && b <= 'Z') {
      out[i] = static_cast<char>(b - 'A' + 'a');
    }
  }
  return out;
}

std::string SelectionBytes(const QWidget* box) {
  if (const auto* editor = qobject_cast<const QPlainTextEdit*>(box)) return SelectedBytes(*editor);
  return BytesFromQString(SelectedTextOf(box));
}

void ReplaceSelection(QWidget* box, const std::string& bytes) {
  if (auto* editor = qobject_cast<QPlainTextEdit*>(box)) {
    ReplaceSelectionBytes(*editor, bytes);
  } else if (auto* line = qobject_cast<QLineEdit*>(box)) {
    // insert deletes the selected text before putting the new text in its place.
    line->insert(QStringFromBytes(bytes));
  }
}

// False for null and for other widgets, which is what makes ApplyToSelection and ConvertSelection
// leave them alone.
bool HasSelection(const QWidget* box) {
  if (const auto* editor = qobject_cast<const QPlainTextEdit*>(box)) {
    return editor->textCursor().hasSelection();
  }
  if (const auto* line = qobject_cast<const QLineEdit*>(box)) return line->hasSelectedText();
  return false;
}

}  // namespace

void ApplyToEditorText(QPlainTextEdit& editor, TextFunction f) {
  const std::string before = EditorBytes(editor);
  const std::string after = f(before);
  if (after != before) SetEditorBytes(editor, after);
}

bool ConvertRecord(QPlainTextEdit& editor, QLineEdit& title, Conversion convert) {
  const std::string text = EditorBytes(editor);
  const std::optional<std::string> new_text = convert(text);
  const std::optional<std::string> new_title = convert(BytesFromQString(title.text()));
  // Both conversions are done before this test, so a title that fails cannot leave the text
  // already converted.
  if (!new_text || !new_title) return false;
  if (*new_text != text) SetEditorBytes(editor, *new_text);
  // Set without a comparison; setText also clears the box's selection and undo history.
  title.setText(QStringFromBytes(*new_title));
  return true;
}

void ApplyToSelection(QWidget* box, TextFunction f) {
  if (!HasSelection(box)) return;
  ReplaceSelection(box, f(SelectionBytes(box)));
}

bool ConvertSelection(QWidget* box, Conversion convert) {
  // Having nothing to convert is a success, so false always means that the conversion itself
  // failed.
  if (!HasSelection(box)) return true;
  const std::optional<std::string> converted = convert(SelectionBytes(box));
  if (!converted) return false;
  ReplaceSelection(box, *converted);
  return true;
}

std::string UpperCaseAscii(std::string_view gbk) {
  return ChangeAsciiCase(gbk, true);
}

std::string LowerCaseAscii(std::string_view gbk) {
  return ChangeAsciiCase(gbk, false);
}

QString SelectedTextOf(const QWidget* box) {
  if (const auto* editor = qobject_cast<const QPlainTextEdit*>(box)) {
    // QTextCursor separates the lines of a selection with U+2029 instead of a newline, so the text
    // goes through CrLfText before it is returned.
    return CrLfText(editor->textCursor().selectedText());
  }
  if (const auto* line = qobject_cast<const QLineEdit*>(box)) return line->selectedText();
  return QString();
}

void SelectAllOf(QWidget* box) {
  if (auto* editor = qobject_cast<QPlainTextEdit*>(box)) {
    editor->selectAll();
  } else if (auto* line = qobject_cast<QLineEdit*>(box)) {
    line->selectAll();
  }
}

// Inner spaces stay: " a b" followed by a newline gives "a b". Text made only of such characters
// gives an empty string, and a full-width space (U+3000) is above 32 and is kept.
QString ShellTarget(const QString& text) {
  qsizetype begin = 0;
  qsizetype end = text.size();
  while (begin < end && text[begin].unicode() <= 32) ++begin;
  while (end > begin && text[end - 1].unicode() <= 32) --end;
  return text.mid(begin, end - begin);
}

void ShellOpen(const QString& text) {
  const QString target = ShellTarget(text);
  if (target.isEmpty()) return;
  // AssumeLocalFile makes a name without a scheme, such as "notes.txt", a file path instead of a
  // guessed web address.
  QDesktopServices::openUrl(QUrl::fromUserInput(target, QString(), QUrl::AssumeLocalFile));
}

}  // namespace vev::app
