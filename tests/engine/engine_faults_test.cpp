// Faults of the open book's state that came from asking the window in the middle of an
// operation, from state kept in more than one place, and from commands arriving mid-load.
#include <sys/stat.h>

#include "book_fixture.h"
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
  engine.ListCapClick(3);  // as the window restores the last record, without a click
  EXPECT_EQ(port.title_row, 3);
  engine.DelSource();
  EXPECT_EQ(engine.Document().Titles(), (std::vector<std::string>{"A", "B", "C"}));
  EXPECT_EQ(port.title_row, -1);
  EXPECT_EQ(port.title_box, "");
}

TEST_F(Faults, UnderAFilterDeletingNeverMakesAHiddenRecordCurrent) {
  OpenBook({{"x1", "one"}, {"y", "two"}, {"x2", "three"}, {"z", "four"}});
  engine.FilterTitles("x", {});
  EXPECT_EQ(engine.CurIndex(), 0) << "still listed";
  engine.DelSource();
  EXPECT_EQ(engine.CurIndex(), 1) << "x2, past the hidden y";
  EXPECT_EQ(port.editor_text, "three");
  EXPECT_EQ(port.title_row, 1);
  engine.DelSource();
  EXPECT_EQ(engine.CurIndex(), -1) << "z is hidden";
  EXPECT_EQ(port.editor_text, "");
  engine.ListCapClick(0);
  engine.FilterTitles("z", {});
  EXPECT_EQ(engine.CurIndex(), -1) << "y is no longer listed";
  EXPECT_EQ(port.title_box, "");
}

// Nothing re-enters the window's event loop while a record is shown, so a lock (idle timer,
// minimizing) can only come before or after it, and then it always takes.
TEST_F(Faults, ALockAfterShowingARecordAlwaysTakesAndTheRightPasswordLifts) {
  OpenBook({{"A", "one"}, {"B", "two"}}, "pw");
  engine.ListCapClick(1);
  engine.Lock();
  ASSERT_TRUE(engine.Document().Locked());
  EXPECT_EQ(port.editor_text, "");
  ASSERT_EQ(engine.Unlock("pw"), Result::kOk);
  EXPECT_EQ(port.editor_text, "two");
  EXPECT_EQ(port.title_row, 1);
}

TEST_F(Faults, CommandsWhileABookLoadsFindNoBookAndTheLoadEndsWell) {
  OpenBook({{"A", "one"}});
  const BookReadRequest request = engine.BeginLoadBook(PathOf("book"));
  EXPECT_FALSE(engine.Document().Ready());
  EXPECT_TRUE(engine.Busy());
  engine.NewSource();
  port.clipboard = "clip";
  engine.NewSourceFromClip(true);
  engine.DelSource();
  engine.MoveRecord(1);
  engine.Lock();
  EXPECT_EQ(engine.SaveBook(), Result::kBusy);
  EXPECT_EQ(engine.NewBook("other"), Result::kBusy);
  ASSERT_EQ(engine.FinishLoadBook(ReadBook(request)), Result::kOk);
  EXPECT_FALSE(engine.Busy());
  EXPECT_EQ(engine.Document().Titles(), std::vector<std::string>{"A"});
  EXPECT_EQ(port.editor_text, "one");
}

TEST_F(Faults, AnImportFinishingAfterALockAndUnlockIsAppended) {
  OpenBook({{"A", "one"}}, "pw");
  WriteFile(dir.path() + "new.txt", "imported");
  TextImportRequest request;
  ASSERT_EQ(engine.BeginImport({dir.path() + "new.txt"}, text::EncodingChoice::kAuto, request),
            Result::kOk);
  std::optional<TextImports> read = ReadTextImports(request);
  ASSERT_TRUE(read);
  engine.Lock();
  EXPECT_EQ(engine.FinishImport(*read), Result::kLocked) << "kept for after the unlock";
  ASSERT_EQ(engine.Unlock("pw"), Result::kOk);
  engine.NewSource();  // and a record came before it
  ASSERT_EQ(engine.FinishImport(std::move(*read)), Result::kOk);
  EXPECT_EQ(engine.Document().Titles(), (std::vector<std::string>{"A", Gbk("无标题"), "new"}));
  EXPECT_EQ(engine.RecordText(2), "imported\r\n");
  EXPECT_EQ(port.titles, engine.Document().Titles());
}

TEST_F(Faults, APasswordOverTheLimitIsRefusedOnEveryPath) {
  OpenBook({{"A", "one"}}, "pw");
  const std::string too_long(RecordPresenter::kMaxPasswordBytes + 1, 'x');
  EXPECT_FALSE(engine.SetPassword(too_long));
  EXPECT_EQ(port.status, Gbk(texts::kPasswordTooLong));
  EXPECT_EQ(engine.LoadBook(PathOf("book")), Result::kOk) << "the key in force is still pw's";
  EXPECT_TRUE(engine.SetPassword(std::string(RecordPresenter::kMaxPasswordBytes, 'x')));
}

// The open book's file deleted here is no longer where a save goes, whatever the question
// before quitting is answered.
TEST_F(Faults, ADeletedBookIsNeverWrittenBackBySave) {
  OpenBook({{"A", "one"}});
  port.editor_text = "typed";
  engine.MemoSourceChange();
  port.answer_yes = true;
  engine.Shelf().Scan(engine.Shelf().Folder());
  engine.Shelf().Choose(0);
  engine.DelBook();
  ASSERT_FALSE(FileExists(PathOf("book")));
  EXPECT_TRUE(engine.HasUnsavedChanges());
  EXPECT_NE(engine.SaveBook(), Result::kOk);
  EXPECT_FALSE(FileExists(PathOf("book")));
  EXPECT_EQ(port.status, Gbk(texts::kBookDeleted));
}

}  // namespace
}  // namespace vev::engine::testing
