/*
 * Checks the text tools on GBK bytes: changing case, trimming a target to open, and converting a
 * record, a whole text or a selection. The editing commands take the conversion as a function, so
 * the tests pass small ones with a known result. A QSignalSpy on textChanged tells an editor left
 * alone from one refilled with the same text.
 */
#include "app/text_commands.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalSpy>

#include "app/editor_positions.h"
#include "app/gbk_text.h"
#include "app_fixture.h"

namespace vev::app {
namespace {

using testing::Gbk;

TEST(CaseCommands, ChangeOnlyAsciiLettersAndKeepTwoByteCharactersWhole) {
  // 0x81 0x61 is one GBK character whose trail byte is the letter 'a'.
  const std::string mixed = "ab" + Gbk("中文") + "Cd\x81\x61z";
  // Going byte by byte would turn the trail byte 0x61 into 0x41 and so make a different character.
  EXPECT_EQ(UpperCaseAscii(mixed), "AB" + Gbk("中文") + "CD\x81\x61Z");
  EXPECT_EQ(LowerCaseAscii(mixed), "ab" + Gbk("中文") + "cd\x81\x61z");
}

TEST(ShellOpenTarget, DropsControlCharactersAndSpacesAtBothEnds) {
  EXPECT_EQ(ShellTarget(QStringLiteral(" \t/tmp/a b \r\n")), QStringLiteral("/tmp/a b"));
  EXPECT_EQ(ShellTarget(QStringLiteral("  ")), QString());
}

// An empty optional is how a conversion reports that it failed.
std::optional<std::string> FailingConversion(std::string_view) {
  return std::nullopt;
}

std::string Unchanged(std::string_view text) {
  return std::string(text);
}

TEST(RecordConversion, AFailureLeavesEditorAndTitleAsTheyWere) {
  testing::TestApp();
  QPlainTextEdit editor;
  QLineEdit title;
  SetEditorBytes(editor, Gbk("内容"));
  title.setText(QStringLiteral("标题"));
  // Made after the editor is filled, so that the filling is not counted.
  QSignalSpy changes(&editor, &QPlainTextEdit::textChanged);

  EXPECT_FALSE(ConvertRecord(editor, title, FailingConversion));
  EXPECT_EQ(EditorBytes(editor), Gbk("内容"));
  EXPECT_EQ(title.text(), QStringLiteral("标题"));
  EXPECT_EQ(changes.count(), 0);
}

TEST(WholeTextCommands, AnUnchangedResultIsNoEdit) {
  testing::TestApp();
  QPlainTextEdit editor;
  SetEditorBytes(editor, "abc\r\n");
  QSignalSpy changes(&editor, &QPlainTextEdit::textChanged);
  ApplyToEditorText(editor, Unchanged);
  EXPECT_EQ(changes.count(), 0);
}

TEST(SelectionCommands, ReplaceOnlyTheSelectionOfLineBoxesAndTheEditor) {
  testing::TestApp();
  QLineEdit line;
  line.setText(QStringLiteral("abc 中文 def"));
  // The seven characters are "abc 中文 " with its last space, so "def" stays in lower case.
  line.setSelection(0, 7);
  ApplyToSelection(&line, UpperCaseAscii);
  EXPECT_EQ(line.text(), QStringLiteral("ABC 中文 def"));

  QPlainTextEdit editor;
  SetEditorBytes(editor, "keep\r\n\r\n  \r\nx\r\nend");
  QTextCursor cursor = editor.textCursor();
  // The editor counts a line break as one position although the bytes have two. "keep" and its
  // break take 0 to 4, so 5 starts the first blank line and 10 is just after "x", where the "!"
  // must land.
  cursor.setPosition(5);
  cursor.setPosition(10, QTextCursor::KeepAnchor);  // the two blank lines and "x"
  editor.setTextCursor(cursor);
  ApplyToSelection(&editor, [](std::string_view s) { return std::string(s) + "!"; });
  EXPECT_EQ(EditorBytes(editor), "keep\r\n\r\n  \r\nx!\r\nend");

  // Moving the cursor without KeepAnchor drops the selection.
  editor.moveCursor(QTextCursor::Start);
  ApplyToSelection(&editor, [](std::string_view) { return std::string("lost"); });
  EXPECT_EQ(EditorBytes(editor), "keep\r\n\r\n  \r\nx!\r\nend") << "no selection, no change";
}

}  // namespace
}  // namespace vev::app
