#include "app/editor_fill.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTextDocument>

#include "app/editor_positions.h"
#include "app/gbk_text.h"
#include "app_fixture.h"

namespace vev::app {
namespace {

using testing::Gbk;
using namespace std::string_literals;

// The text as the editor gives it back: each lone CR or LF a CR LF.
std::string WithCrLf(std::string_view bytes) {
  std::string out;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\r' || bytes[i] == '\n') {
      out += "\r\n";
      if (bytes.substr(i, 2) == "\r\n") ++i;
    } else {
      out += bytes[i];
    }
  }
  return out;
}

class EditorFillTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { testing::TestApp(); }

  // One piece per turn of the event loop.
  void Small(std::size_t at_once, std::size_t piece) { SetFillSizes(editor_, {at_once, piece, 0}); }
  void Turn() { QCoreApplication::processEvents(); }
  void TurnUntilFilled() {
    for (int turns = 0; Filling(editor_) && turns < 100000; ++turns) Turn();
    ASSERT_FALSE(Filling(editor_));
  }
  std::size_t SizeNow() const {
    const QTextDocument& document = *editor_.document();
    return ByteOffsetOf(document, document.characterCount() - 1) + BytesToCome(editor_);
  }

  QPlainTextEdit editor_;
};

// Pieces end at line feeds where one is near, else inside a line at a character boundary: never
// inside a character, a CR LF or an escaped break character, whatever the sizes.
TEST_F(EditorFillTest, ALongTextComesInPiecesAndEndsAsItWasWhole) {
  const std::string four = "\x81\x30\x81\x30";                    // a four-byte character
  const std::string breaks = "\x81\x36\xA6\x35\x81\x36\xA6\x36";  // shown as escapes
  const std::string texts[] = {
      Gbk("第一行\r\n第二行\r\n") + "\r\n" + Gbk("三"),
      Gbk("一行很长的文字没有换行符") + four + "ab" + four,
      "a\rb\nc\r\n\r\n\rd\n\n" + Gbk("文") + "\r",
      "\r\n\r\n\r\n",
      Gbk("中") + breaks + "\r\n" + breaks + "x\x81\x81\xFF\r\n",
  };
  for (const std::string& text : texts) {
    for (const auto& [at_once, piece] : {std::pair{1, 1}, {2, 3}, {5, 2}, {9, 7}}) {
      SCOPED_TRACE(::testing::Message() << text << " " << at_once << "/" << piece);
      Small(at_once, piece);
      SetEditorBytes(editor_, text);
      EXPECT_EQ(SizeNow(), WithCrLf(text).size());
      Turn();
      EXPECT_EQ(SizeNow(), WithCrLf(text).size());
      TurnUntilFilled();
      EXPECT_EQ(EditorBytes(editor_), WithCrLf(text));
      // The line byte counts kept per block agree with the text.
      const QTextDocument& document = *editor_.document();
      EXPECT_EQ(ByteOffsetOf(document, document.characterCount() - 1), WithCrLf(text).size());
      EXPECT_FALSE(document.isModified());
      EXPECT_FALSE(document.isUndoAvailable());
      EXPECT_TRUE(document.isUndoRedoEnabled());
    }
  }
}

TEST_F(EditorFillTest, WhatNeedsTheWholeTextFinishesTheFill) {
  Small(4, 4);
  const std::string text = "line 1\r\nline 2\r\nline 3\r\n";
  SetEditorBytes(editor_, text);
  ASSERT_TRUE(Filling(editor_));
  EXPECT_EQ(EditorBytes(editor_), text);
  EXPECT_FALSE(Filling(editor_));

  SetEditorBytes(editor_, text);
  ASSERT_TRUE(Filling(editor_));
  FinishFill(editor_);
  EXPECT_EQ(editor_.toPlainText(), QStringLiteral("line 1\nline 2\nline 3\n"));
}

// The rest goes in after the end of what is there, so an edit made meanwhile stays where it was
// made, and it stays an edit.
TEST_F(EditorFillTest, WhatIsTypedMeanwhileStaysWhereItWasTyped) {
  const std::string text = "one\r\ntwo\r\nthree";
  for (const bool at_end : {false, true}) {
    SCOPED_TRACE(at_end);
    Small(3, 2);
    SetEditorBytes(editor_, text);
    editor_.moveCursor(at_end ? QTextCursor::End : QTextCursor::Start);
    editor_.insertPlainText(QStringLiteral("X"));
    TurnUntilFilled();
    EXPECT_EQ(EditorBytes(editor_), at_end ? "one\r\nXtwo\r\nthree" : "Xone\r\ntwo\r\nthree");
    EXPECT_TRUE(editor_.document()->isModified());
    EXPECT_EQ(ByteOffsetOf(*editor_.document(), editor_.document()->characterCount() - 1),
              text.size() + 1);
  }
}

TEST_F(EditorFillTest, ANewTextStopsTheFill) {
  Small(2, 2);
  SetEditorBytes(editor_, "aaaa\r\nbbbb\r\ncccc");
  ASSERT_TRUE(Filling(editor_));
  SetEditorBytes(editor_, "x");
  EXPECT_FALSE(Filling(editor_));
  TurnUntilFilled();
  EXPECT_EQ(EditorBytes(editor_), "x");

  // A text taken over by the fill is the text shown.
  std::string owned = "dddd\r\neeee";
  SetEditorBytes(editor_, "aaaa\r\nbbbb");
  FillEditor(editor_, std::move(owned));
  TurnUntilFilled();
  EXPECT_EQ(EditorBytes(editor_), "dddd\r\neeee");
}

}  // namespace
}  // namespace vev::app
