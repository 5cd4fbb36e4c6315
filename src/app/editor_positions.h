#pragma once

#include <QString>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

class QPlainTextEdit;
class QTextBlock;
class QTextDocument;

namespace vev::app {

// The editor keeps lines as blocks; the engine sees its text as GBK bytes whose lines end in
// CR LF. Positions the engine keeps (the caret mark) are byte offsets into that text. Bytes that
// the document would read as a line, paragraph or frame break are shown as escapes, so the text
// comes back unchanged.
QString CrLfText(QString text);
std::string EditorBytes(const QPlainTextEdit& editor);
// The bytes of a document's raw text (QTextDocument::toRawText): EditorBytes in two steps, the
// second of which may run on any thread.
std::string BytesOfRawText(const QString& raw);
// Shows the text of bytes; a long one goes in in pieces (editor_fill.h).
void SetEditorBytes(QPlainTextEdit& editor, std::string_view bytes);
// SetEditorBytes in two steps, the whole text at once: the text to show made from the bytes (on any
// thread), then shown.
QString EditorTextOf(std::string_view bytes);
void SetEditorText(QPlainTextEdit& editor, const QString& text, std::string_view bytes);
std::string SelectedBytes(const QPlainTextEdit& editor);
void ReplaceSelectionBytes(QPlainTextEdit& editor, std::string_view bytes);

// SetEditorBytes and these two keep each line's byte count in its block's user state (a watcher
// on the document forgets it when the line changes), so the block user states are theirs alone.
std::size_t ByteOffsetOf(const QTextDocument& document, int position);
// The byte counts of the lines of bytes, shown from block from on.
void RememberLineBytes(QTextBlock from, std::string_view bytes);
// A byte offset inside a character or a line break gives the position after it; one beyond the
// end gives the end of the text.
int PositionOfByteOffset(const QTextDocument& document, std::size_t offset);

// PositionOfByteOffset of each of offsets, which must not decrease, in one pass over the text.
std::vector<int> PositionsOfByteOffsets(const QTextDocument& document,
                                        const std::vector<std::size_t>& offsets);

struct CaretPlace {
  int line = 1;    // 1-based display line
  int column = 1;  // 1-based, counted in characters from the start of the display line
};
CaretPlace CaretPlaceOf(const QPlainTextEdit& editor);

// Selects the display line holding the selection start, without its line break, and returns
// that line's 0-based index.
int SelectCurrentLine(QPlainTextEdit& editor);

}  // namespace vev::app
