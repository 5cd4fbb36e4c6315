#include "app/editor_positions.h"

#include <gtest/gtest.h>

#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTextDocument>

#include "app/gbk_text.h"
#include "app_fixture.h"

namespace vev::app {
namespace {

using testing::Gbk;
using namespace std::string_literals;

class EditorPositions : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { testing::TestApp(); }

  void PutCaret(int position) {
    QTextCursor cursor = editor_.textCursor();
    cursor.setPosition(position);
    editor_.setTextCursor(cursor);
  }

  QPlainTextEdit editor_;
};

TEST_F(EditorPositions, EditorTextKeepsEveryByteAndEndsLinesWithCrLf) {
  // A lone lead byte and BIG5 bytes do not decode as GBK text; they must still come back.
  const std::string bytes = "ab\r\n" + Gbk("中文") + "\r\n\xA4\xA4\xB0\x81\r\n\x81";
  SetEditorBytes(editor_, bytes);
  EXPECT_EQ(EditorBytes(editor_), bytes);

  SetEditorBytes(editor_, "a\nb\rc");
  EXPECT_EQ(EditorBytes(editor_), "a\r\nb\r\nc");
}

TEST_F(EditorPositions, CharactersTheDocumentTakesForBreaksKeepTheirBytes) {
  // Line separator, paragraph separator and the two frame marks, as four-byte sequences.
  const std::string breaks = "\x81\x36\xA6\x35\x81\x36\xA6\x36\x84\x30\xFA\x32\x84\x30\xFA\x33";
  const std::string bytes = Gbk("中") + breaks + "\r\n" + breaks;
  SetEditorBytes(editor_, bytes);
  EXPECT_EQ(editor_.document()->blockCount(), 2);
  EXPECT_EQ(EditorBytes(editor_), bytes);

  PutCaret(1);
  ReplaceSelectionBytes(editor_, breaks);
  EXPECT_EQ(EditorBytes(editor_), Gbk("中") + breaks + breaks + "\r\n" + breaks);
}

TEST_F(EditorPositions, ByteOffsetsAndEditorPositionsMapBothWays) {
  SetEditorBytes(editor_, Gbk("中a\r\n文b"));
  const struct {
    int position;
    std::size_t offset;
  } cases[] = {{0, 0}, {1, 2}, {2, 3}, {3, 5}, {4, 7}, {5, 8}};
  for (const auto& c : cases) {
    EXPECT_EQ(ByteOffsetOf(*editor_.document(), c.position), c.offset) << c.position;
    EXPECT_EQ(PositionOfByteOffset(*editor_.document(), c.offset), c.position) << c.offset;
  }
  EXPECT_EQ(PositionOfByteOffset(*editor_.document(), 1000), 5);
}

TEST_F(EditorPositions, OffsetsCountWideEscapedAndSeparatedCharactersOnEveryLine) {
  // 中a, U+1F600 (four bytes, two units); a lone lead byte (one byte, two units); an empty line;
  // 文, a line separator, the byte FF (one byte, two units) and b.
  SetEditorBytes(editor_,
                 Gbk("中a") + "\x94\x39\xFC\x36\r\n\x81\r\n\r\n" + Gbk("文") + "\xFF" + "b");
  PutCaret(10);
  editor_.textCursor().insertText(QString(QChar::LineSeparator));
  const QTextDocument& document = *editor_.document();
  ASSERT_EQ(document.characterCount() - 1, 14);
  EXPECT_EQ(EditorBytes(editor_),
            Gbk("中a") + "\x94\x39\xFC\x36\r\n\x81\r\n\r\n" + Gbk("文") + "\r\n\xFF" + "b");

  const struct {
    int position;
    std::size_t offset;
  } boundaries[] = {{0, 0},  {1, 2},  {2, 3},   {4, 7},   {5, 9},   {7, 10},
                    {8, 12}, {9, 14}, {10, 16}, {11, 18}, {13, 19}, {14, 20}};
  for (const auto& c : boundaries) {
    EXPECT_EQ(ByteOffsetOf(document, c.position), c.offset) << c.position;
    EXPECT_EQ(PositionOfByteOffset(document, c.offset), c.position) << c.offset;
  }
  // An offset inside a character or a line break puts the caret after it.
  const struct {
    std::size_t offset;
    int position;
  } inside[] = {{1, 1}, {4, 4}, {8, 5}, {15, 10}, {17, 11}, {1000, 14}};
  for (const auto& c : inside) {
    EXPECT_EQ(PositionOfByteOffset(document, c.offset), c.position) << c.offset;
  }
  // Every position, halves of surrogate pairs included, counts what its prefix encodes to.
  for (int position = 0; position <= 14; ++position) {
    QTextCursor prefix(editor_.document());
    prefix.setPosition(position, QTextCursor::KeepAnchor);
    EXPECT_EQ(ByteOffsetOf(document, position),
              BytesFromQString(CrLfText(prefix.selectedText())).size())
        << position;
  }
}

TEST_F(EditorPositions, OffsetsFollowEveryKindOfEdit) {
  SetEditorBytes(editor_, Gbk("第一行\r\nab\r\n中文c"));
  QTextDocument& document = *editor_.document();
  // Each check also makes the line lengths known, so the next edit has something to outdate.
  const auto expect_offsets_of_the_text = [&](const char* after) {
    for (int position = 0; position < document.characterCount(); ++position) {
      QTextCursor prefix(&document);
      prefix.setPosition(position, QTextCursor::KeepAnchor);
      const std::size_t offset = BytesFromQString(CrLfText(prefix.selectedText())).size();
      EXPECT_EQ(ByteOffsetOf(document, position), offset) << after << ", position " << position;
      if (document.characterAt(position).isLowSurrogate()) continue;  // inside a pair
      EXPECT_EQ(PositionOfByteOffset(document, offset), position) << after << ", offset " << offset;
    }
  };
  const auto edit_at = [&](int position, int anchor_end, const QString& text) {
    QTextCursor cursor(&document);
    cursor.setPosition(position);
    cursor.setPosition(anchor_end, QTextCursor::KeepAnchor);
    cursor.insertText(text);
  };
  expect_offsets_of_the_text("loading");
  edit_at(5, 5, QStringLiteral("中"));
  expect_offsets_of_the_text("typing in a line");
  edit_at(1, 1, QStringLiteral("\n"));
  expect_offsets_of_the_text("splitting a line");
  edit_at(4, 5, QString());
  expect_offsets_of_the_text("joining two lines");
  edit_at(2, 9, QStringLiteral("x"));
  expect_offsets_of_the_text("replacing across lines");
  edit_at(1, 1, QString(QChar::LineSeparator));
  expect_offsets_of_the_text("adding a line separator");
  document.undo();
  document.undo();
  expect_offsets_of_the_text("undoing");
  document.redo();
  expect_offsets_of_the_text("redoing");
  // Line lengths of a loaded text are counted from its bytes, over every kind of line break.
  SetEditorBytes(editor_, Gbk("新\r\n\r文\n\n\r本") + "\0\x81\r\x81\x36\xA6\x35\xFF\r\n"s);
  expect_offsets_of_the_text("loading another text");
}

TEST_F(EditorPositions, CaretColumnCountsCharactersOfTheLine) {
  SetEditorBytes(editor_, Gbk("中文ab\r\nx中y𠀀z"));
  const struct {
    int position;
    int line;
    int column;
  } cases[] = {{0, 1, 1}, {1, 1, 2}, {3, 1, 4}, {5, 2, 1}, {7, 2, 3}, {10, 2, 5}};
  for (const auto& c : cases) {
    PutCaret(c.position);
    const CaretPlace place = CaretPlaceOf(editor_);
    EXPECT_EQ(place.line, c.line) << c.position;
    EXPECT_EQ(place.column, c.column) << c.position;
  }
}

TEST_F(EditorPositions, SelectCurrentLineSelectsTheLineWithoutItsBreak) {
  SetEditorBytes(editor_, Gbk("第一行\r\n\r\nthird"));
  PutCaret(1);
  EXPECT_EQ(SelectCurrentLine(editor_), 0);
  EXPECT_EQ(SelectedBytes(editor_), Gbk("第一行"));

  PutCaret(4);  // the empty second line
  EXPECT_EQ(SelectCurrentLine(editor_), 1);
  EXPECT_FALSE(editor_.textCursor().hasSelection());
  EXPECT_EQ(editor_.textCursor().position(), 4);
}

}  // namespace
}  // namespace vev::app
