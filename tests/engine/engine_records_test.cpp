// Record selection and commits, creation, removal and order.
#include "book_fixture.h"
#include "crypto/fast_hash.h"
#include "crypto/mseq.h"
#include "engine/text_rules.h"
#include "format/book_layout.h"
#include "format/tag_fields.h"

namespace vev::engine::testing {
namespace {

using Records = EngineTest;

// Stands in for a keystroke: the editor text is set first, then the change handler is called by
// hand. Nothing reaches the book here; the edit stays pending until a later step, such as a
// selection, a move or CommitRecordBody, writes it.
void Type(HeadlessPort& port, RecordPresenter& records, std::string_view text) {
  port.editor_text = text;
  records.MemoSourceChange();
}

TEST_F(Records, SelectionCommitsAPendingEditToThePreviousRecord) {
  OpenBook({{"A", "one"}, {"B", "two"}});
  Type(port, session.records, "one edited");
  // Record indexes start at 0. The click has to write the pending text to record 0 before it loads
  // record 1, or "one edited" would be lost or land in the wrong body.
  session.records.ListCapClick(1);
  EXPECT_EQ(BodyOf(0), "one edited");
  EXPECT_EQ(BodyOf(1), "two");
  EXPECT_EQ(port.editor_text, "two");
  EXPECT_EQ(port.title_box, "B");
  EXPECT_FALSE(session.state.modified);
  EXPECT_EQ(session.state.cur_header, session.book.Lines()[format::HeaderLineOf(1)]);
}

TEST_F(Records, SelectingTheSameRecordAgainCommitsAndShowsTheEdit) {
  OpenBook({{"A", "one"}});
  // Switched on after OpenBook, so the history checked below starts with the commit's message and
  // not with those of opening.
  port.keep_status_history = true;
  Type(port, session.records, "abc");
  session.records.ListCapClick(0);
  EXPECT_EQ(BodyOf(0), "abc");
  EXPECT_EQ(port.editor_text, "abc");
  // The order shows that the commit comes before the record is read back: updated, decrypting,
  // decrypted, then the size. "abc" gives 3 bytes.
  EXPECT_EQ(port.status_history,
            (std::vector<std::string>{Gbk("已加密更新当前资料!"), Gbk("正在解密..."),
                                      Gbk("解密完成, 正在准备显示!"), Gbk("共3个字节")}));
}

TEST_F(Records, SelectionShowsInformationAndWrapsOnlyForOn) {
  // The third value is the wrap setting and the fourth the information text. The wrap match is
  // exact: "YES", which NewSource writes, and lower-case "on" both leave wrapping off.
  OpenBook({{"A", "", "YES", Gbk("信息")}, {"B", "", "ON"}, {"C", "", "OFF"}, {"D", "", "on"}});
  EXPECT_EQ(port.info_box, Gbk("信息"));
  EXPECT_EQ(port.status, Gbk("共0个字节"));
  const bool expected[] = {false, true, false, false};
  for (int i = 0; i < 4; ++i) {
    session.records.ListCapClick(i);
    EXPECT_EQ(port.word_wrap, expected[i]) << i;
  }
  // The loop ends on D, which has no information, so the text shown for A must have been cleared.
  EXPECT_EQ(port.info_box, "");
}

TEST_F(Records, AClipboardRecordIsShownHighlightedAndFilled) {
  OpenBook({{"A", "one"}});
  port.clipboard = "clip";
  session.transfer.NewSourceFromClip(true);
  EXPECT_EQ(session.records.CurIndex(), 1);
  EXPECT_EQ(port.title_row, 1);
  EXPECT_EQ(port.editor_text, "clip");
  EXPECT_EQ(session.book.Titles(), (std::vector<std::string>{"A", "clip"}));
}

TEST_F(Records, HeaderCommitWithoutCurrentRecordChangesNothing) {
  OpenBook({{"A", "one"}});
  const format::Lines before = session.book.Lines();
  // Selecting -1 leaves no current record. The header and body commits that follow must then do
  // nothing, without using -1 to find a line.
  session.records.ListCapClick(-1);
  EXPECT_EQ(session.records.CurIndex(), -1);
  session.records.SetRecordWrap(true);
  session.records.CommitRecordHeader();
  Type(port, session.records, "typed with no record");
  session.records.CommitRecordBody();
  // The commit had nowhere to write, so the flag set by typing is still up although the lines are
  // unchanged.
  EXPECT_TRUE(session.state.modified);
  EXPECT_EQ(session.book.Lines(), before);
  EXPECT_FALSE(session.saving.HasUnsavedChanges()) << "text without a record belongs to no book";
}

TEST_F(Records, AnEmptyEditorCommitsAnEmptyBodyLine) {
  OpenBook({{"A", "one"}});
  Type(port, session.records, "");
  session.records.CommitRecordBody();
  // An emptied body keeps its line. Dropping it would shift the later records, whose positions are
  // counted in header and body pairs.
  EXPECT_EQ(session.book.Lines()[2], "");
  EXPECT_EQ(port.status, Gbk("已加密更新当前资料!"));
}

TEST_F(Records, NewSourceAppendsAnUntitledRecordLeavingTheSelection) {
  OpenBook({{"A", "one"}});
  Type(port, session.records, "pending");
  session.records.NewSource();
  EXPECT_EQ(port.titles, (std::vector<std::string>{"A", Gbk("无标题")}));
  // The title is stored encrypted, the other tags as plain text. The comparison works because the
  // same title and key give the same hex.
  EXPECT_EQ(
      WithoutIdentities(session.book.Lines())[3],
      "<CAP>" + crypto::EncryptToHex(Gbk("无标题"), Key()) + "<TYPE>SRC<INF><WRAP>YES<MARK>1<>");
  EXPECT_EQ(session.book.Lines()[4], "");
  EXPECT_EQ(session.records.CurIndex(), 0);
  // Adding a record while another is current neither commits nor discards the pending edit.
  EXPECT_TRUE(session.state.modified);
}

TEST_F(Records, ANewRecordBecomesCurrentWhenNoneIsAndTheFilterShowsIt) {
  OpenBook({{"A", "one"}});
  session.records.FilterTitles("A", {});
  session.records.NewSource();
  EXPECT_EQ(session.records.CurIndex(), 0) << "a current record stays current";
  // The selection has to be dropped first, since a new record takes over only when there is no
  // current one.
  session.records.ListCapClick(-1);
  session.records.NewSource();
  EXPECT_EQ(session.records.CurIndex(), -1) << "the filter hides the new record";
  session.records.FilterTitles("", {});
  session.records.NewSource();
  // Three records were added after A, including the one the filter hid, so the last has index 3.
  // With the filter cleared its row is 3 as well.
  EXPECT_EQ(session.records.CurIndex(), 3);
  EXPECT_EQ(port.title_row, 3);
  EXPECT_TRUE(port.record_editable) << "typing goes into it";
}

TEST_F(Records, MovingKeepsListAndLinesInStepAndTakesThePendingEditAlong) {
  OpenBook({{"A", "one"}, {"B", "two"}, {"C", "three"}});
  session.records.ListCapClick(1);
  Type(port, session.records, "two edited");
  session.records.MoveRecord(-1);
  EXPECT_EQ(session.book.Titles(), (std::vector<std::string>{"B", "A", "C"}));
  EXPECT_EQ(port.titles, session.book.Titles());
  // The title list and the encrypted title in the header line are read separately, because a move
  // has to reorder both.
  EXPECT_EQ(TitleInCapOf(0), "B");
  EXPECT_EQ(BodyOf(0), "two edited");
  EXPECT_EQ(BodyOf(1), "one");
  // The selection follows the moved record from index 1 to 0, rather than staying on the row where
  // A now stands.
  EXPECT_EQ(session.records.CurIndex(), 0);
  EXPECT_EQ(port.title_row, 0);
  EXPECT_EQ(port.editor_text, "two edited");

  const format::Lines before = session.book.Lines();
  session.records.MoveRecord(-1);
  EXPECT_EQ(session.book.Lines(), before) << "the first record does not move up";
  EXPECT_EQ(session.records.CurIndex(), 0);
  session.records.ListCapClick(2);
  session.records.MoveRecord(+1);
  EXPECT_EQ(session.book.Lines(), before) << "the last record does not move down";
  EXPECT_EQ(port.editor_text, "three");
}

TEST_F(Records, DeletingShowsTheFollowingRecordOrNothing) {
  OpenBook({{"A", "one"}, {"B", "two"}, {"C", "three"}});
  // This edit must vanish with its record. B slides into index 0 next, so a late commit would
  // overwrite "two" with "dropped".
  Type(port, session.records, "dropped");
  session.records.DelSource();
  EXPECT_EQ(session.book.Titles(), (std::vector<std::string>{"B", "C"}));
  EXPECT_EQ(port.titles, session.book.Titles());
  // Two records are left: 1 + 2 * 2 = 5 lines.
  EXPECT_EQ(session.book.Lines().size(), 5u);
  EXPECT_EQ(BodyOf(0), "two");
  EXPECT_EQ(session.records.CurIndex(), 0);
  EXPECT_EQ(port.editor_text, "two");

  session.records.ListCapClick(1);
  session.records.DelSource();
  // The deleted record was the last, so none follows it. The selection becomes empty instead of
  // falling back to the record before.
  EXPECT_EQ(session.records.CurIndex(), -1);
  EXPECT_EQ(port.title_row, -1);
  EXPECT_EQ(port.editor_text, "");
  EXPECT_FALSE(session.state.modified);

  session.records.DelSource();
  EXPECT_EQ(session.book.Titles().size(), 1u) << "nothing selected, nothing deleted";
  session.records.ListCapClick(0);
  session.records.DelSource();
  EXPECT_TRUE(session.book.Titles().empty());
  EXPECT_EQ(session.book.Lines().size(), 1u);
}

TEST_F(Records, DeletingARecordWithoutBodyLineRemovesOnlyItsHeader) {
  OpenBookWithoutLastBodyLine({{"A", "one"}, {"B", "two"}});
  session.records.ListCapClick(1);
  session.records.DelSource();
  // The book has four lines here: its header, A's pair and B's header. Deletion must take just the
  // one line that exists, leaving three.
  EXPECT_EQ(session.book.Lines().size(), 3u);
  EXPECT_EQ(BodyOf(0), "one");
}

TEST_F(Records, ClipboardRecordWithAutomaticTitleIsCutAtACharacterBoundary) {
  OpenBook({{"A", "one"}});
  // The single-byte x puts the first half of each two-byte character on an even byte, so a cut at
  // an even length would split a character.
  std::string line = "  x";
  while (line.size() < 200) line += Gbk("中");
  // The title skips the blank first line and the leading spaces, while the body keeps the
  // clipboard text unchanged.
  port.clipboard = "\r\n" + line + "\r\nsecond";
  Type(port, session.records, "one edited");
  session.transfer.NewSourceFromClip(true);
  EXPECT_EQ(BodyOf(0), "one edited") << "the pending edit goes to the record it was made in";

  ASSERT_EQ(session.records.CurIndex(), 1);
  const std::string expected = line.substr(2, 127);  // byte 128 is the first half of a character
  EXPECT_EQ(session.book.Titles()[1], expected);
  EXPECT_EQ(TitleInCapOf(1), expected);
  EXPECT_EQ(port.title_box, expected);
  EXPECT_EQ(BodyOf(1), *port.clipboard);
  // A title taken from the clipboard goes with WRAP "ON"; a record left untitled gets "YES", which
  // does not wrap.
  EXPECT_EQ(format::GetTagValue(session.book.Lines()[3], "WRAP"), "ON");
  EXPECT_TRUE(port.word_wrap);
  EXPECT_FALSE(session.state.modified);
}

TEST_F(Records, ClipboardRecordKeepsUntitledWhenNoTitleCanBeTaken) {
  struct Case {
    const char* name;
    std::optional<std::string> clipboard;
    bool automatic;
  } cases[] = {
      {"no automatic title", "text", false},
      {"no clipboard text", std::nullopt, true},
      {"only blank lines", " \r\n\t", true},
  };
  for (const Case& c : cases) {
    OpenBook({});
    port.clipboard = c.clipboard;
    session.transfer.NewSourceFromClip(c.automatic);
    EXPECT_EQ(session.book.Titles(), std::vector<std::string>{Gbk("无标题")}) << c.name;
    EXPECT_EQ(format::GetTagValue(session.book.Lines()[1], "WRAP"), "YES") << c.name;
    EXPECT_EQ(BodyOf(0), c.clipboard.value_or("")) << c.name;
  }
}

TEST_F(Records, ClipboardRecordWithCapMaxLenZeroKeepsUntitled) {
  // The fingerprint must belong to the key of the empty password, or the book would not open. The
  // header is written by hand to set CAPMAXLEN.
  const std::string fingerprint = crypto::FastHash16Hex(crypto::DeriveBookKey(""));
  WriteFile(PathOf("book"), "<KEYHASH>" + fingerprint + "<CAPMAXLEN>0<>\r\n");
  ASSERT_EQ(session.books.LoadBook(PathOf("book")), Result::kOk);
  port.clipboard = "title line";
  session.transfer.NewSourceFromClip(true);
  // A limit of 0 leaves no room for a title, so the record is treated like one whose title could
  // not be taken.
  EXPECT_EQ(session.book.Titles(), std::vector<std::string>{Gbk("无标题")});
  EXPECT_EQ(format::GetTagValue(session.book.Lines()[1], "WRAP"), "YES");
}

TEST_F(Records, AppendingPutsTheClipboardOnANewLine) {
  struct Case {
    std::string before;
    std::string after;
  } cases[] = {
      {"abc", "abc\r\nCLIP"},
      {"abc\r\n", "abc\r\n\r\nCLIP"},
      {"", "\r\nCLIP"},
  };
  // The break goes in front of the clipboard text whatever comes before it, so an empty text gains
  // a leading break and one that ends in a break gains a blank line. The caret ends after the
  // added text: 3 + 2 + 4 = 9 in the first case.
  for (const Case& c : cases) {
    OpenBook({{"A", c.before}});
    port.clipboard = "CLIP";
    session.transfer.NAppendClick();
    EXPECT_EQ(port.editor_text, c.after);
    EXPECT_EQ(BodyOf(0), c.after);
    EXPECT_EQ(port.caret, c.after.size());
  }
}

TEST_F(Records, PastingReplacesTheTextAndCommitsIt) {
  OpenBook({{"A", "one"}});
  port.clipboard = "pasted";
  session.transfer.PasteFromClip();
  EXPECT_EQ(BodyOf(0), "pasted");
  // Without clipboard text, pasting leaves the record alone instead of emptying it.
  port.clipboard.reset();
  session.transfer.PasteFromClip();
  EXPECT_EQ(BodyOf(0), "pasted");
  EXPECT_EQ(port.status, Gbk("已加密更新当前资料!"));
}

TEST_F(Records, ImportedFilesBecomeTextRecordsWithCrLfBreaks) {
  OpenBook({});
  WriteFile(dir.path() + "  lf file .txt", "a\nb");
  WriteFile(dir.path() + "empty.txt", "");
  // The file name and the content are both UTF-8 here and are stored as GBK; the next file is GBK
  // already and ends up with the same body.
  WriteFile(dir.path() + "\xE4\xB8\xAD.txt", "\xE4\xB8\xAD\xE6\x96\x87\n");
  WriteFile(dir.path() + "gbk.txt", Gbk("中文") + "\r\n");
  for (const char* name : {"  lf file .txt", "empty.txt", "\xE4\xB8\xAD.txt", "gbk.txt"}) {
    ASSERT_EQ(session.transfer.ImportTextFile(dir.path() + name), Result::kOk) << name;
  }
  // The title is the file name without its extension and outer spaces.
  EXPECT_EQ(session.book.Titles(),
            (std::vector<std::string>{"lf file", "empty", Gbk("中"), "gbk"}));
  EXPECT_EQ(BodyOf(0), "a\r\nb\r\n");
  EXPECT_EQ(session.book.Lines()[4], "");
  EXPECT_EQ(BodyOf(2), Gbk("中文") + "\r\n");
  EXPECT_EQ(BodyOf(3), Gbk("中文") + "\r\n");
  EXPECT_EQ(format::GetTagValue(session.book.Lines()[1], "TYPE"), "TXT");
  EXPECT_EQ(session.records.CurIndex(), 0)
      << "the first import into a book without a current record";
  EXPECT_EQ(port.editor_text, "a\r\nb\r\n");
}

TEST_F(Records, AnUnreadableImportAddsNothingAndSaysSo) {
  OpenBook({});
  WriteFile(dir.path() + "good.txt", "ok");
  port.files_to_import = {dir.path() + "good.txt", dir.path() + "missing.txt",
                          dir.path() + "good.txt"};
  session.transfer.NInsSourceClick();
  EXPECT_EQ(session.book.Titles(), (std::vector<std::string>{"good", "good"}))
      << "the files after the failing one are imported too";
  // The failed file leaves no header behind: two records and the book's header make 5 lines.
  // Importing the same file twice gives two records with equal titles.
  EXPECT_EQ(session.book.Lines().size(), 5u);
  ASSERT_EQ(port.errors.size(), 1u);
  EXPECT_EQ(port.errors[0], Gbk("读取文件失败: ") + dir.path() + "missing.txt");
}

// The window imports several files at once: a refused file is named and nothing of it is added,
// the others are; the status names the encoding read.
TEST_F(Records, AFileThatIsNoTextInItsEncodingIsRefusedByName) {
  OpenBook({});
  WriteFile(dir.path() + "wide.txt", std::string("\xFF\xFE-N\x87\x65", 6));  // UTF-16LE 中文
  // The explicit length is needed, as a plain literal would end at the NUL and the file would hold
  // just "a".
  WriteFile(dir.path() + "nul.txt", std::string("a\0b", 3));
  WriteFile(dir.path() + "after.txt", "after");
  EXPECT_EQ(
      session.transfer.ImportTextFiles({dir.path() + "wide.txt"}, text::EncodingChoice::kAuto),
      Result::kOk);
  EXPECT_EQ(port.status, Gbk("已按UTF-16编码导入!"));
  // The result reports the refused file even though the one after it was imported.
  EXPECT_EQ(session.transfer.ImportTextFiles({dir.path() + "nul.txt", dir.path() + "after.txt"},
                                             text::EncodingChoice::kAuto),
            Result::kNotText);
  ASSERT_EQ(port.errors.size(), 1u);
  EXPECT_EQ(port.errors[0], Gbk("文件含有NUL字节，不是文本文件: ") + dir.path() + "nul.txt");
  // A chosen encoding is not replaced by detection: the bytes that kAuto just read as UTF-16 are
  // refused as BIG5.
  EXPECT_EQ(
      session.transfer.ImportTextFiles({dir.path() + "wide.txt"}, text::EncodingChoice::kBig5),
      Result::kBadBytes);
  EXPECT_EQ(port.errors.back(),
            Gbk("文件不是有效的BIG5文本，请选择其他编码: ") + dir.path() + "wide.txt");
  EXPECT_EQ(session.book.Titles(), (std::vector<std::string>{"wide", "after"}));
  // The last byte begins a two-byte GBK character that never ends. The whole file is refused, not
  // just its tail.
  WriteFile(dir.path() + "cut.txt", Gbk("中文") + "\xD6");
  EXPECT_EQ(session.transfer.ImportTextFiles({dir.path() + "cut.txt"}, text::EncodingChoice::kAuto),
            Result::kBadBytes);
  EXPECT_EQ(port.errors.back(),
            Gbk("文件不是有效的GBK文本，请选择其他编码: ") + dir.path() + "cut.txt");
  EXPECT_EQ(session.book.Titles(), (std::vector<std::string>{"wide", "after"}));
  EXPECT_EQ(BodyOf(0), Gbk("中文") + "\r\n");
}

TEST_F(Records, RecordsAreAddedOnlyToAVerifiedBook) {
  WriteFile(PathOf("book"), format::JoinLines(MakeBookLines("secret", {})));
  WriteFile(dir.path() + "good.txt", "ok");
  // The book was made with the password "secret" and none was given, so it is loaded but locked.
  ASSERT_EQ(session.books.LoadBook(PathOf("book")), Result::kLocked);
  EXPECT_EQ(session.transfer.ImportTextFile(dir.path() + "good.txt"), Result::kNoBook);
  session.records.NewSource();
  session.transfer.NewSourceFromClip(true);
  // The two calls before this report nothing, so the line count shows that they added no record.
  EXPECT_EQ(session.book.Lines().size(), 1u);
}

TEST_F(Records, AnEmbeddedBookIsStoredPlainWithFlattenedBreaks) {
  OpenBook({});
  WriteFile(dir.path() + " inner .vev", "<KEYHASH>X<>\r\n<CAP>41<>\n0A");
  ASSERT_EQ(session.transfer.IncludeBookFile(dir.path() + " inner .vev"), Result::kOk);
  // Unlike a text import, an embedded book keeps the outer spaces of its file name.
  EXPECT_EQ(session.book.Titles(), std::vector<std::string>{" inner "});
  // CRLF and LF both become one [0], and the unfinished last line gets one as well. The body is
  // compared as stored, without decryption.
  EXPECT_EQ(session.book.Lines()[2], "<KEYHASH>X<>[0]<CAP>41<>[0]0A[0]");
  EXPECT_EQ(format::GetTagValue(session.book.Lines()[1], "TYPE"), "BOOK");
  // On its own the function replaces CRLF pairs and lets a lone CR or LF through, so text with
  // other breaks must be brought to CRLF beforehand.
  EXPECT_EQ(FlattenLineBreaks("a\r\nb\rc\n"), "a[0]b\rc\n");
}

}  // namespace
}  // namespace vev::engine::testing
