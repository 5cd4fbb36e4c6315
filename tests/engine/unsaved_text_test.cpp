// Text the user typed is either stored by a save or counted as unsaved; nothing can be typed
// where it could never be stored.
#include <sys/stat.h>
#include <unistd.h>

#include "book_fixture.h"
#include "crypto/mseq.h"
#include "format/book_layout.h"
#include "format/tag_fields.h"

namespace vev::engine::testing {
namespace {

// Tests set the fake port's boxes and caret directly, as typing would, then call the session's
// handlers. What reached the disk is checked through Reread, since the first session's memory
// cannot prove that a save wrote anything.
class UnsavedText : public EngineTest {
 protected:
  // The record list and texts of the book file, read by a second engine.
  std::pair<std::vector<std::string>, std::string> Reread(std::size_t record) {
    // A port and session of its own, so nothing held by the session under test can leak into the
    // answer.
    HeadlessPort other_port;
    BookSession other_session(other_port, dir.path());
    other_session.books.SetPassword("");
    EXPECT_EQ(other_session.books.LoadBook(PathOf("book")), Result::kOk);
    // Selecting the record is what brings its info text into the other port's box, so this must
    // come before the return reads it.
    other_session.records.ListCapClick(static_cast<int>(record));
    // The titles are copied into strings of their own because the session and its book end with
    // this function.
    return {std::vector<std::string>(other_session.book.Titles()), other_port.info_box};
  }
};

TEST_F(UnsavedText, SavingStoresWhatTheBoxesHold) {
  OpenBook({{"A", "one"}, {"B", "two"}});
  // The trailing space is deliberate: the title read back below is "new title", trimmed, while the
  // record not shown keeps its title B.
  port.title_box = "new title ";
  port.info_box = "new info";
  EXPECT_TRUE(session.saving.HasUnsavedChanges());
  // No commit or exit handler runs between filling the boxes and this call, so the save itself has
  // to collect what they hold.
  ASSERT_EQ(session.saving.SaveBook(), Result::kOk);
  EXPECT_EQ(port.status, Gbk("保存成功!"));
  EXPECT_FALSE(session.saving.HasUnsavedChanges());
  const auto [titles, info] = Reread(0);
  EXPECT_EQ(titles, (std::vector<std::string>{"new title", "B"}));
  EXPECT_EQ(info, "new info");
}

TEST_F(UnsavedText, EachBoxAloneCountsAsUnsaved) {
  OpenBook({{"A", "one", "YES", "info"}});
  port.title_box = "A2";
  EXPECT_TRUE(session.saving.HasUnsavedChanges());
  // Trimmed, this is "A" again, the title already stored, so the difference from the line above
  // disappears.
  port.title_box = " A\t";
  EXPECT_FALSE(session.saving.HasUnsavedChanges()) << "the box's text is stored trimmed";
  port.info_box = "info2";
  EXPECT_TRUE(session.saving.HasUnsavedChanges());
  session.records.EditInfoExit();
  ASSERT_EQ(session.saving.SaveBook(), Result::kOk);
  EXPECT_FALSE(session.saving.HasUnsavedChanges());
}

TEST_F(UnsavedText, NothingTakesTypingWhileNoRecordIsCurrent) {
  EXPECT_FALSE(port.record_editable) << "no book at start";
  OpenBook({});
  EXPECT_FALSE(port.record_editable);
  EXPECT_EQ(port.editor_hint, Gbk("右键资料列表可新建资料"));

  OpenBook({{"A", "one"}});
  EXPECT_TRUE(port.record_editable);
  EXPECT_EQ(port.editor_hint, "");
  // Deletes the only record, which leaves the book open but with nothing current to type into.
  session.records.DelSource();
  EXPECT_FALSE(port.record_editable) << "the last record was deleted";

  OpenBook({{"A", "one"}}, "secret");
  session.books.SetPassword("wrong");
  ASSERT_EQ(session.books.LoadBook(PathOf("book")), Result::kLocked);
  EXPECT_FALSE(port.record_editable);
  // An empty book shows the hint about creating a record; here the editor is closed for another
  // reason, so the hint must stay empty.
  EXPECT_EQ(port.editor_hint, "") << "a locked book offers no new record";
}

TEST_F(UnsavedText, PastingWithoutARecordPutsNothingInTheEditor) {
  OpenBook({});
  port.clipboard = "clip";
  // Both ways of bringing clipboard text in are tried, as either could fill an editor whose text
  // belongs to no record.
  session.transfer.PasteFromClip();
  session.transfer.NAppendClick();
  EXPECT_EQ(port.editor_text, "");
}

TEST_F(UnsavedText, AMovedCaretAloneIsNoUnsavedChangeButIsSaved) {
  OpenBook({{"A", "one two"}});
  port.caret = 4;
  session.records.SetMark();
  EXPECT_FALSE(session.saving.HasUnsavedChanges());
  // A real change gives the save something to write; the caret position set before must travel
  // with it.
  port.title_box = "A2";
  session.records.CommitTitleEdit();
  ASSERT_EQ(session.saving.SaveBook(), Result::kOk);
  EXPECT_EQ(format::GetTagInt(session.book.Lines()[1], "MARK"), 4);

  // Reports an edit of the text. The SetMark that follows must not clear that state, although a
  // moved caret alone does not count as a change.
  session.records.MemoSourceChange();
  port.caret = 2;
  session.records.SetMark();
  EXPECT_TRUE(session.saving.HasUnsavedChanges()) << "the edit still counts";
}

TEST_F(UnsavedText, OnlyRegularFilesAreBooks) {
  // Opening a FIFO for reading normally blocks until a writer appears, so a scan or load that
  // simply opened it would hang this test.
  ASSERT_EQ(::mkfifo(PathOf("pipe").c_str(), 0600), 0);
  ::symlink("/dev/null", PathOf("device").c_str());
  OpenBook({{"A", "one"}});
  session.shelf.Scan(dir.path());
  EXPECT_EQ(session.shelf.Names(), (std::vector<std::string>{"book"}));
  // The second name is a symbolic link to a character device: the kind of file must be judged
  // after following the link.
  for (const char* name : {"pipe", "device"}) {
    EXPECT_EQ(session.books.LoadBook(PathOf(name)), Result::kReadFailed) << name;
    EXPECT_EQ(port.status, Gbk("资料文件未找到或读取资料文件出错!"));
  }
}

}  // namespace
}  // namespace vev::engine::testing
