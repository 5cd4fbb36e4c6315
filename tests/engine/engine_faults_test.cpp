// Faults of the open book's state that came from asking the window in the middle of an
// operation, from state kept in more than one place, and from commands arriving mid-load.
#include <sys/stat.h>

#include "book_fixture.h"
#include "engine/book_fields.h"
#include "engine/book_read.h"
#include "engine/status_texts.h"
#include "engine/text_import.h"

namespace vev::engine::testing {
namespace {

using Faults = EngineTest;

// A record shown by the engine itself (a restart reopening the last record, a reload) is the
// one highlighted, so that 删除 and the move buttons act on what is on screen.
TEST_F(Faults, TheHighlightFollowsEveryRecordShown) {
  OpenBook({{"A", "one"}, {"B", "two"}, {"C", "three"}, {"D", "four"}});
  ASSERT_EQ(port.title_row, 0);
  session.records.ListCapClick(3);  // as the window restores the last record, without a click
  EXPECT_EQ(port.title_row, 3);
  session.records.DelSource();
  EXPECT_EQ(session.book.Titles(), (std::vector<std::string>{"A", "B", "C"}));
  EXPECT_EQ(port.title_row, -1);
  EXPECT_EQ(port.title_box, "");
}

TEST_F(Faults, UnderAFilterDeletingNeverMakesAHiddenRecordCurrent) {
  OpenBook({{"x1", "one"}, {"y", "two"}, {"x2", "three"}, {"z", "four"}});
  session.records.FilterTitles("x", {});
  EXPECT_EQ(session.records.CurIndex(), 0) << "still listed";
  session.records.DelSource();
  EXPECT_EQ(session.records.CurIndex(), 1) << "x2, past the hidden y";
  EXPECT_EQ(port.editor_text, "three");
  EXPECT_EQ(port.title_row, 1);
  session.records.DelSource();
  EXPECT_EQ(session.records.CurIndex(), -1) << "z is hidden";
  EXPECT_EQ(port.editor_text, "");
  session.records.ListCapClick(0);
  session.records.FilterTitles("z", {});
  EXPECT_EQ(session.records.CurIndex(), -1) << "y is no longer listed";
  EXPECT_EQ(port.title_box, "");
}

// A record retitled out of the filter is left with its edits stored, as a change of the filter
// leaves it: the record shown is always one the list shows.
TEST_F(Faults, ARecordRetitledOutOfTheFilterIsLeftWithItsEditsStored) {
  OpenBook({{"a1", "one"}, {"b2", "two"}, {"a3", "three"}});
  session.records.DelSource();
  session.records.FilterTitles("b", {});
  ASSERT_EQ(session.records.CurIndex(), 0);
  port.info_box = "note";
  port.title_box = "T0";
  session.records.CommitTitleEdit();
  EXPECT_EQ(session.records.CurIndex(), -1);
  EXPECT_EQ(port.title_row, -1);
  EXPECT_EQ(session.book.Titles()[0], "T0");
  EXPECT_EQ(InfoOf(session.book, 0), "note");

  session.records.FilterTitles("", {});
  session.records.ListCapClick(0);
  port.info_box = "later";
  session.records.FilterTitles("a", {});
  EXPECT_EQ(session.records.CurIndex(), -1);
  EXPECT_EQ(InfoOf(session.book, 0), "later")
      << "a pending information edit is stored, not dropped";
}

// Nothing re-enters the window's event loop while a record is shown, so a lock (idle timer,
// minimizing) can only come before or after it, and then it always takes.
TEST_F(Faults, ALockAfterShowingARecordAlwaysTakesAndTheRightPasswordLifts) {
  OpenBook({{"A", "one"}, {"B", "two"}}, "pw");
  session.records.ListCapClick(1);
  session.keys.Lock();
  ASSERT_TRUE(session.book.Locked());
  EXPECT_EQ(port.editor_text, "");
  ASSERT_EQ(session.keys.Unlock("pw"), Result::kOk);
  EXPECT_EQ(port.editor_text, "two");
  EXPECT_EQ(port.title_row, 1);
}

TEST_F(Faults, CommandsWhileABookLoadsFindNoBookAndTheLoadEndsWell) {
  OpenBook({{"A", "one"}});
  const BookReadRequest request = session.books.BeginLoadBook(PathOf("book"));
  EXPECT_FALSE(session.book.Ready());
  EXPECT_TRUE(session.state.Busy());
  session.records.NewSource();
  port.clipboard = "clip";
  session.transfer.NewSourceFromClip(true);
  session.records.DelSource();
  session.records.MoveRecord(1);
  session.keys.Lock();
  EXPECT_EQ(session.saving.SaveBook(), Result::kBusy);
  EXPECT_EQ(session.books.NewBook("other"), Result::kBusy);
  ASSERT_EQ(session.books.FinishLoadBook(ReadBook(request)), Result::kOk);
  EXPECT_FALSE(session.state.Busy());
  EXPECT_EQ(session.book.Titles(), std::vector<std::string>{"A"});
  EXPECT_EQ(port.editor_text, "one");
}

TEST_F(Faults, AnImportFinishingAfterALockAndUnlockIsAppended) {
  OpenBook({{"A", "one"}}, "pw");
  WriteFile(dir.path() + "new.txt", "imported");
  TextImportRequest request;
  ASSERT_EQ(
      session.transfer.BeginImport({dir.path() + "new.txt"}, text::EncodingChoice::kAuto, request),
      Result::kOk);
  std::optional<TextImports> read = ReadTextImports(request);
  ASSERT_TRUE(read);
  session.keys.Lock();
  EXPECT_EQ(session.transfer.FinishImport(*read), Result::kLocked) << "kept for after the unlock";
  ASSERT_EQ(session.keys.Unlock("pw"), Result::kOk);
  session.records.NewSource();  // and a record came before it
  ASSERT_EQ(session.transfer.FinishImport(std::move(*read)), Result::kOk);
  EXPECT_EQ(session.book.Titles(), (std::vector<std::string>{"A", Gbk("无标题"), "new"}));
  EXPECT_EQ(session.records.RecordText(2), "imported\r\n");
  EXPECT_EQ(port.titles, session.book.Titles());
}

TEST_F(Faults, APasswordOverTheLimitIsRefusedOnEveryPath) {
  OpenBook({{"A", "one"}}, "pw");
  const std::string too_long(Book::kMaxPasswordBytes + 1, 'x');
  EXPECT_FALSE(session.books.SetPassword(too_long));
  EXPECT_EQ(port.status, Gbk(texts::kPasswordTooLong));
  EXPECT_EQ(session.books.LoadBook(PathOf("book")), Result::kOk)
      << "the key in force is still pw's";
  EXPECT_TRUE(session.books.SetPassword(std::string(Book::kMaxPasswordBytes, 'x')));
}

// The open book's file deleted here is no longer where a save goes, whatever the question
// before quitting is answered.
TEST_F(Faults, ADeletedBookIsNeverWrittenBackBySave) {
  OpenBook({{"A", "one"}});
  port.editor_text = "typed";
  session.records.MemoSourceChange();
  port.answer_yes = true;
  session.shelf.Scan(session.shelf.Folder());
  session.shelf.Choose(0);
  session.books.DelBook();
  ASSERT_FALSE(FileExists(PathOf("book")));
  EXPECT_TRUE(session.saving.HasUnsavedChanges());
  EXPECT_NE(session.saving.SaveBook(), Result::kOk);
  EXPECT_FALSE(FileExists(PathOf("book")));
  EXPECT_EQ(port.status, Gbk(texts::kBookDeleted));
}

}  // namespace
}  // namespace vev::engine::testing
