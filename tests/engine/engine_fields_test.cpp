// Record fields and export.
#include "book_fixture.h"
#include "crypto/mseq.h"
#include "format/tag_fields.h"

namespace vev::engine::testing {
namespace {

using Fields = EngineTest;

// The trimmed title has to reach three places that must agree: the book's title list, the row in
// the window's list and the CAP field of the record's header. The box keeps its spaces as typed.
TEST_F(Fields, TitleEditStoresTheTrimmedTitleAndLeavesTheBox) {
  OpenBook({{"A", "one"}});
  port.title_box = "  New title \t";
  session.records.CommitTitleEdit();
  EXPECT_EQ(session.book.Titles()[0], "New title");
  EXPECT_EQ(port.titles[0], "New title");
  EXPECT_EQ(TitleInCapOf(0), "New title");
  EXPECT_EQ(port.title_box, "  New title \t");
  EXPECT_EQ(port.status, Gbk("修改资料标题完成!"));
}

TEST_F(Fields, InformationEditStoresTheTrimmedText) {
  OpenBook({{"A", "one"}});
  port.info_box = Gbk(" 附加 ");
  session.records.EditInfoExit();
  const std::string inf = format::GetTagValue(session.book.Lines()[1], "INF");
  EXPECT_EQ(crypto::DecryptFromHex(inf, Key()), Gbk("附加"));
  EXPECT_EQ(port.status, Gbk("修改附加信息完成!"));
}

TEST_F(Fields, FieldEditsWithoutASelectedRecordChangeNothing) {
  OpenBook({{"A", "one"}, {"B", "two"}});
  session.records.ListCapClick(1);
  session.records.DelSource();  // leaves nothing selected, CurHeader still the deleted record's
  const format::Lines before = session.book.Lines();
  // NSetHeadClick still copies the editor's first line into the title box, so the box ends as
  // "first line" and not "T", while nothing reaches the book.
  port.title_box = "T";
  port.info_box = "I";
  port.editor_text = "first line";
  port.caret = 5;
  session.records.CommitTitleEdit();
  session.records.EditInfoExit();
  session.records.NSetHeadClick();
  session.records.SetRecordWrap(true);
  session.records.SetMark();
  EXPECT_EQ(session.book.Lines(), before);
  EXPECT_EQ(session.book.Titles(), std::vector<std::string>{"A"});
  EXPECT_EQ(port.title_box, "first line") << "the box still shows the line";
}

TEST_F(Fields, FirstLineAsTitleTakesAtMost256BytesEndingOnACharacter) {
  OpenBook({{"A", "one"}});
  // One single byte followed by two-byte GBK characters puts each of those characters at an odd
  // offset. The one at offset 255 covers bytes 255 and 256, so a cut at 256 bytes would split it;
  // the title ends before it, at 1 + 127 * 2 = 255.
  std::string line = "x";
  while (line.size() < 300) line += Gbk("中");
  // The first line holds just a space and is passed over: the title comes from the first line with
  // text on it.
  port.editor_text = " \r\n" + line + " \r\nrest";
  session.records.NSetHeadClick();
  const std::string expected = line.substr(0, 255);
  EXPECT_EQ(session.book.Titles()[0], expected);
  EXPECT_EQ(TitleInCapOf(0), expected);
  // Rewriting the title must leave the other fields of the header as they were.
  EXPECT_EQ(format::GetTagValue(session.book.Lines()[1], "WRAP"), "YES");

  port.editor_text = "\t  Chapter 1  \r\n";
  session.records.NSetHeadClick();
  EXPECT_EQ(session.book.Titles()[0], "Chapter 1") << "the line is taken trimmed";
  EXPECT_EQ(port.title_box, "Chapter 1");

  // Two full-width spaces in GBK. They are neither trimmed nor taken for a blank line, so the
  // search stops here and does not go on to "next".
  const std::string full_width_spaces = "\xA1\xA1\xA1\xA1";
  port.editor_text = full_width_spaces + "\r\nnext";
  session.records.NSetHeadClick();
  EXPECT_EQ(session.book.Titles()[0], full_width_spaces) << "full-width spaces are not blank";
}

TEST_F(Fields, WrapFlagIsStoredAndApplied) {
  OpenBook({{"A", "one"}});
  session.records.SetRecordWrap(true);
  EXPECT_EQ(format::GetTagValue(session.book.Lines()[1], "WRAP"), "ON");
  EXPECT_TRUE(port.word_wrap);
  session.records.SetRecordWrap(false);
  EXPECT_EQ(format::GetTagValue(session.book.Lines()[1], "WRAP"), "OFF");
  EXPECT_FALSE(port.word_wrap);
  // The wrap is already off, so asking for off again must not reach the window at all; comparing
  // the flag alone would not show a needless call.
  const int changes = port.wrap_changes;
  session.records.ApplyWordWrap(false);
  EXPECT_EQ(port.wrap_changes, changes) << "an unchanged wrap touches nothing";
}

TEST_F(Fields, MarkStoresTheCaretAndGoingToItPlacesTheCaret) {
  OpenBook({{"A", "hello world"}});
  session.records.NUseMarkClick();
  EXPECT_EQ(port.caret, 1u) << "a new record's MARK is 1";
  port.caret = 6;
  session.records.SetMark();
  EXPECT_EQ(format::GetTagValue(session.book.Lines()[1], "MARK"), "6");
  port.caret = 0;
  session.records.NUseMarkClick();
  EXPECT_EQ(port.caret, 6u);

  // The caret's offset is stored as it is, so a mark at the very start of the text becomes 0,
  // which reads back as no mark, and the caret stays at 3.
  port.caret = 0;
  session.records.SetMark();
  port.caret = 3;
  session.records.NUseMarkClick();
  EXPECT_EQ(port.caret, 3u) << "MARK 0 means no mark";
}

TEST_F(Fields, SavingAsTextWritesTheEditorTextByteForByte) {
  OpenBook({{Gbk("标题/一"), "one"}});
  port.editor_text = "edited\r\nno final break";
  port.save_path = dir.path() + "out.txt";
  session.transfer.NSaveToFileClick();
  // The GBK title becomes a UTF-8 file name, with the slash replaced so that it cannot act as a
  // folder separator.
  EXPECT_EQ(port.suggested_name, "\xE6\xA0\x87\xE9\xA2\x98_\xE4\xB8\x80");
  EXPECT_EQ(ReadFile(dir.path() + "out.txt"), "edited\r\nno final break");

  port.save_path = dir.path() + "gone/out.txt";
  session.transfer.NSaveToFileClick();
  ASSERT_EQ(port.errors.size(), 1u);
  EXPECT_EQ(port.errors[0], Gbk("写入文件失败: ") + dir.path() + "gone/out.txt");
}

TEST_F(Fields, SavingAsTextNeverReplacesABook) {
  OpenBook({{"A", "one"}, {"B", "two"}});
  const std::string book = ReadFile(PathOf("book"));
  // The same bytes under a .txt name: the refusal has to come from the content, since the ending
  // gives nothing away.
  WriteFile(dir.path() + "notes.txt", ReadFile(PathOf("book")));
  for (const std::string& path : {PathOf("book"), dir.path() + "notes.txt"}) {
    port.save_path = path;
    session.transfer.NSaveToFileClick();
    EXPECT_EQ(ReadFile(path), book) << path;
    EXPECT_EQ(port.status, Gbk("不能把资料保存为电子书文件，请另选文件名!")) << path;
  }
  EXPECT_TRUE(port.errors.empty());
}

// Spaces and control bytes around a field the user never touched stay as stored, whatever is
// saved or re-keyed; a field the user edits is trimmed.
TEST_F(Fields, UntouchedFieldsAreWrittenBackByteForByte) {
  const std::string title = " \x01Padded title\t ";
  const std::string info = "  info \x02";
  OpenBook({{title, "one", "YES", info}});
  ASSERT_EQ(session.book.Titles()[0], title);
  port.editor_text = "one, edited";
  session.records.MemoSourceChange();
  ASSERT_EQ(session.saving.SaveBook(), Result::kOk);
  session.records.CommitTitleEdit();  // Enter in the untouched title box
  session.records.EditInfoExit();
  // ChangePassword writes the file itself: the load below opens it with the new password although
  // no save comes in between.
  ASSERT_EQ(session.keys.ChangePassword("", "new"), Result::kOk);

  session.books.SetPassword("new");
  ASSERT_EQ(session.books.LoadBook(PathOf("book")), Result::kOk);
  ASSERT_EQ(session.book.Titles().size(), 1u);
  EXPECT_EQ(session.book.Titles()[0], title);
  EXPECT_EQ(port.info_box, info);
  EXPECT_FALSE(session.saving.HasUnsavedChanges());

  port.title_box = " Edited ";
  session.records.CommitTitleEdit();
  EXPECT_EQ(session.book.Titles()[0], "Edited");
  const format::Lines after_edit = session.book.Lines();
  // The box still holds the spaces around "Edited", so it differs from the stored title;
  // committing it again has to trim to the same value and leave the lines alone.
  session.records.CommitTitleEdit();
  EXPECT_EQ(session.book.Lines(), after_edit) << "the trimmed edit is stored once";
}

TEST_F(Fields, CopyingPutsTheWholeTextOnTheClipboard) {
  OpenBook({{"A", "one"}});
  session.transfer.NCopyToClipClick();
  EXPECT_EQ(port.clipboard, "one");
  EXPECT_TRUE(port.all_selected);
}

}  // namespace
}  // namespace vev::engine::testing
