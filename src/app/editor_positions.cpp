#include "app/editor_positions.h"

#include <QAbstractTextDocumentLayout>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <algorithm>

#include "app/gbk_text.h"

namespace vev::app {
namespace {

struct DisplayLine {
  int number = 0;  // 0-based over the whole document
  int start = 0;   // document position of its first character
  int length = 0;  // characters, without the line break
};

DisplayLine DisplayLineAt(const QTextDocument& document, int position) {
  const QTextBlock block = document.findBlock(position);
  // The editor lays blocks out lazily; a wrapped block's lines exist only once laid out.
  document.documentLayout()->blockBoundingRect(block);
  DisplayLine line{block.firstLineNumber(), block.position(), block.length() - 1};
  const QTextLayout* layout = block.layout();
  if (layout == nullptr || layout->lineCount() == 0) return line;
  const QTextLine text_line = layout->lineForTextPosition(position - block.position());
  if (!text_line.isValid()) return line;
  line.number += text_line.lineNumber();
  line.start += text_line.textStart();
  line.length = text_line.textLength();
  // A wrapped line's length may take in the block's end; the break itself is not part of it.
  line.length = std::min(line.length, block.position() + block.length() - 1 - line.start);
  return line;
}

}  // namespace

QString CrLfText(QString text) {
  text.replace(QChar::ParagraphSeparator, QStringLiteral("\r\n"));
  text.replace(QChar::LineSeparator, QStringLiteral("\r\n"));
  return text;
}

std::string EditorBytes(const QPlainTextEdit& editor) {
  return BytesFromQString(CrLfText(editor.document()->toRawText()));
}

void SetEditorBytes(QPlainTextEdit& editor, std::string_view bytes) {
  editor.setPlainText(QStringFromBytes(bytes));
}

std::string SelectedBytes(const QPlainTextEdit& editor) {
  return BytesFromQString(CrLfText(editor.textCursor().selectedText()));
}

void ReplaceSelectionBytes(QPlainTextEdit& editor, std::string_view bytes) {
  QTextCursor cursor = editor.textCursor();
  cursor.insertText(QStringFromBytes(bytes));
  editor.setTextCursor(cursor);
}

std::size_t ByteOffsetOf(const QTextDocument& document, int position) {
  QTextCursor cursor(const_cast<QTextDocument*>(&document));
  cursor.setPosition(std::clamp(position, 0, document.characterCount() - 1),
                     QTextCursor::KeepAnchor);
  return BytesFromQString(CrLfText(cursor.selectedText())).size();
}

int PositionOfByteOffset(const QTextDocument& document, std::size_t offset) {
  const std::string bytes = BytesFromQString(CrLfText(document.toRawText()));
  const QString prefix = QStringFromBytes(std::string_view(bytes).substr(0, offset));
  const int position = static_cast<int>(prefix.size() - prefix.count(QStringLiteral("\r\n")));
  return std::min(position, document.characterCount() - 1);
}

CaretPlace CaretPlaceOf(const QPlainTextEdit& editor) {
  const int p = editor.textCursor().selectionStart();
  const QTextDocument& document = *editor.document();
  const DisplayLine line = DisplayLineAt(document, p);
  const QTextBlock block = document.findBlock(p);
  const QString before = block.text().mid(line.start - block.position(), p - line.start);
  return {line.number + 1, static_cast<int>(BytesFromQString(before).size()) + 1};
}

int SelectCurrentLine(QPlainTextEdit& editor) {
  const DisplayLine line = DisplayLineAt(*editor.document(), editor.textCursor().selectionStart());
  QTextCursor cursor = editor.textCursor();
  cursor.setPosition(line.start);
  cursor.setPosition(line.start + line.length, QTextCursor::KeepAnchor);
  editor.setTextCursor(cursor);
  return line.number;
}

}  // namespace vev::app
