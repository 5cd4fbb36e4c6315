#include "app/editor_positions.h"

#include <QAbstractTextDocumentLayout>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <algorithm>
#include <limits>
#include <utility>

#include "app/editor_fill.h"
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

// Between blocks, and at each line separator inside one, the engine's text has a CR LF.
constexpr std::size_t kLineBreakBytes = 2;

// A block's text up to its next line separator, taken off the front of `rest` with the separator.
struct Run {
  QStringView text;
  bool ends_in_break = false;
};

Run TakeRun(QStringView& rest) {
  const qsizetype at = rest.indexOf(QChar::LineSeparator);
  if (at < 0) return {std::exchange(rest, QStringView()), false};
  const Run run{rest.first(at), true};
  rest = rest.sliced(at + 1);
  return run;
}

std::size_t TextBytes(QStringView rest) {
  std::size_t bytes = 0;
  while (!rest.isEmpty()) {
    const Run run = TakeRun(rest);
    bytes += text::EncodedLength(Utf16Of(run.text)) + (run.ends_in_break ? kLineBreakBytes : 0);
  }
  return bytes;
}

// Each block's byte count, without the break after it, is kept in the block's user state once
// counted (-1: not known), so a caret mark stored again does not encode the whole text again. A
// watcher on the document forgets the counts of the blocks an edit touches.
constexpr char kBlockBytesWatcher[] = "vev_block_bytes_watcher";

void ForgetBlockBytes(const QTextDocument& document, int from, int added) {
  const QTextBlock last = document.findBlock(from + added);  // invalid past the end
  for (QTextBlock block = document.findBlock(from); block.isValid(); block = block.next()) {
    block.setUserState(-1);
    if (block == last) break;
  }
}

void WatchBlockBytes(const QTextDocument& document) {
  auto& watched = const_cast<QTextDocument&>(document);
  if (watched.findChild<QObject*>(kBlockBytesWatcher, Qt::FindDirectChildrenOnly)) return;
  auto* watcher = new QObject(&watched);
  watcher->setObjectName(kBlockBytesWatcher);
  QObject::connect(
      &watched, &QTextDocument::contentsChange, watcher,
      [&watched](int from, int, int added) { ForgetBlockBytes(watched, from, added); });
  ForgetBlockBytes(watched, 0, watched.characterCount());
}

std::size_t BlockBytes(QTextBlock block) {
  if (block.userState() >= 0) return static_cast<std::size_t>(block.userState());
  const std::size_t bytes = TextBytes(block.text());
  if (bytes <= static_cast<std::size_t>(std::numeric_limits<int>::max())) {
    block.setUserState(static_cast<int>(bytes));
  }
  return bytes;
}

}  // namespace

// The line byte counts of a text just loaded come from its bytes: the document breaks lines at
// CR LF, a lone CR and a lone LF, and no character's bytes hold either. Should its lines ever
// not match the document's blocks, nothing is kept.
void RememberLineBytes(QTextBlock from, std::string_view bytes) {
  if (!from.isValid()) return;
  std::size_t at = 0;
  QTextBlock block = from;
  for (; block.isValid() && at <= bytes.size(); block = block.next()) {
    std::size_t end = at;
    while (end < bytes.size() && bytes[end] != '\r' && bytes[end] != '\n') ++end;
    if (end - at <= static_cast<std::size_t>(std::numeric_limits<int>::max())) {
      block.setUserState(static_cast<int>(end - at));
    }
    at = end + (bytes.substr(end, 2) == "\r\n" ? 2 : 1);
  }
  if (block.isValid() || at <= bytes.size()) {
    const QTextDocument& document = *from.document();
    ForgetBlockBytes(document, from.position(), document.characterCount() - from.position());
  }
}

namespace {

// The position in a block's text that a byte offset into it falls at or inside of.
int PositionInText(QStringView rest, std::size_t offset) {
  int position = 0;
  for (;;) {
    const Run run = TakeRun(rest);
    const text::Utf16Prefix prefix = text::PrefixCoveringBytes(Utf16Of(run.text), offset);
    position += static_cast<int>(prefix.units);
    if (prefix.bytes >= offset || !run.ends_in_break) return position;
    offset -= prefix.bytes;
    // An offset inside a line break lands after it, as one inside a character does.
    ++position;
    if (offset <= kLineBreakBytes) return position;
    offset -= kLineBreakBytes;
  }
}

// The document takes these characters for line, paragraph or frame breaks, and a break comes back
// as CR LF. A text that holds their bytes gets the escapes of those bytes instead, which come
// back as the same bytes.
bool IsDocumentBreak(QChar c) {
  return c == QChar::LineSeparator || c == QChar::ParagraphSeparator || c.unicode() == 0xFDD0 ||
         c.unicode() == 0xFDD1;
}

QString EditorTextFromBytes(std::string_view bytes) {
  QString text = QStringFromBytes(bytes);
  if (std::none_of(text.cbegin(), text.cend(), IsDocumentBreak)) return text;
  QString kept;
  kept.reserve(text.size() + 16);
  for (const QChar c : std::as_const(text)) {
    if (!IsDocumentBreak(c)) {
      kept += c;
      continue;
    }
    for (const char byte : text::BytesFromUtf16(Utf16Of(QStringView(&c, 1)))) {
      kept += QStringFromBytes(std::string_view(&byte, 1));
    }
  }
  return kept;
}

}  // namespace

QString CrLfText(QString text) {
  text.replace(QChar::ParagraphSeparator, QStringLiteral("\r\n"));
  text.replace(QChar::LineSeparator, QStringLiteral("\r\n"));
  return text;
}

std::string EditorBytes(const QPlainTextEdit& editor) {
  FinishFill(editor);
  // The document's text in one piece, far sooner than block by block.
  return BytesOfRawText(editor.document()->toRawText());
}

// Blocks are parted by paragraph separators, and line separators stand inside them; each becomes
// a CR LF.
std::string BytesOfRawText(const QString& raw) {
  std::string bytes;
  bytes.reserve(static_cast<std::size_t>(raw.size()) * 2);
  std::u16string_view rest = Utf16Of(raw);
  for (;;) {
    const auto at = std::find_if(rest.begin(), rest.end(), [](char16_t c) {
      return c == QChar::ParagraphSeparator || c == QChar::LineSeparator;
    });
    text::AppendBytesFromUtf16(rest.substr(0, static_cast<std::size_t>(at - rest.begin())), bytes);
    if (at == rest.end()) return bytes;
    bytes += "\r\n";
    rest.remove_prefix(static_cast<std::size_t>(at - rest.begin()) + 1);
  }
}

void SetEditorBytes(QPlainTextEdit& editor, std::string_view bytes) {
  FillEditor(editor, bytes);
}

QString EditorTextOf(std::string_view bytes) {
  return EditorTextFromBytes(bytes);
}

void SetEditorText(QPlainTextEdit& editor, const QString& text, std::string_view bytes) {
  StopFill(editor);
  WatchBlockBytes(*editor.document());
  editor.setPlainText(text);
  RememberLineBytes(editor.document()->begin(), bytes);
}

std::string SelectedBytes(const QPlainTextEdit& editor) {
  return BytesFromQString(CrLfText(editor.textCursor().selectedText()));
}

void ReplaceSelectionBytes(QPlainTextEdit& editor, std::string_view bytes) {
  QTextCursor cursor = editor.textCursor();
  cursor.insertText(EditorTextFromBytes(bytes));
  editor.setTextCursor(cursor);
}

std::size_t ByteOffsetOf(const QTextDocument& document, int position) {
  WatchBlockBytes(document);
  position = std::clamp(position, 0, document.characterCount() - 1);
  const QTextBlock target = document.findBlock(position);
  std::size_t bytes = 0;
  for (QTextBlock block = document.begin(); block != target; block = block.next()) {
    bytes += BlockBytes(block) + kLineBreakBytes;
  }
  return bytes + TextBytes(QStringView(target.text()).first(position - target.position()));
}

std::vector<int> PositionsOfByteOffsets(const QTextDocument& document,
                                        const std::vector<std::size_t>& offsets) {
  WatchBlockBytes(document);
  std::vector<int> positions;
  positions.reserve(offsets.size());
  QTextBlock block = document.begin();
  std::size_t block_start = 0;  // byte offset of the block's first character
  QString text;                 // the block's text, once a wanted offset falls in it
  bool text_read = false;
  qsizetype unit = 0;  // how far into text the walk has come
  std::size_t at = 0;  // and the byte offset there
  for (const std::size_t offset : offsets) {
    for (;;) {
      const std::size_t bytes = BlockBytes(block);
      const QTextBlock next = block.next();
      if (offset <= block_start + bytes || !next.isValid()) break;
      block_start += bytes + kLineBreakBytes;
      block = next;
      text_read = false;
    }
    if (!text_read) {
      text = block.text();
      text_read = true;
      unit = 0;
      at = block_start;
    }
    // Character by character from where the last offset was found; an offset inside a character
    // or a line break gives the position after it.
    while (at < offset && unit < text.size()) {
      const QChar c = text[unit];
      if (c.unicode() < 0x80) {
        ++at;
        ++unit;
        continue;
      }
      if (c == QChar::LineSeparator) {
        at += kLineBreakBytes;
        ++unit;
        continue;
      }
      const qsizetype units =
          c.isHighSurrogate() && unit + 1 < text.size() && text[unit + 1].isLowSurrogate() ? 2 : 1;
      at += text::EncodedLength(Utf16Of(QStringView(text).sliced(unit, units)));
      unit += units;
    }
    positions.push_back(block.position() + static_cast<int>(unit));
  }
  return positions;
}

int PositionOfByteOffset(const QTextDocument& document, std::size_t offset) {
  WatchBlockBytes(document);
  for (QTextBlock block = document.begin();; block = block.next()) {
    const std::size_t bytes = BlockBytes(block);
    const QTextBlock next = block.next();
    if (offset <= bytes || !next.isValid()) {
      return block.position() + PositionInText(block.text(), offset);
    }
    offset -= bytes;
    if (offset <= kLineBreakBytes) return next.position();
    offset -= kLineBreakBytes;
  }
}

CaretPlace CaretPlaceOf(const QPlainTextEdit& editor) {
  const int p = editor.textCursor().selectionStart();
  const QTextDocument& document = *editor.document();
  const DisplayLine line = DisplayLineAt(document, p);
  const QTextBlock block = document.findBlock(p);
  const QString before = block.text().mid(line.start - block.position(), p - line.start);
  // A character outside the BMP is two UTF-16 units and one character.
  const auto characters = before.size() - std::count_if(before.begin(), before.end(),
                                                        [](QChar c) { return c.isLowSurrogate(); });
  return {line.number + 1, static_cast<int>(characters) + 1};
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
