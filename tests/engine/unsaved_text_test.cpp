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

class UnsavedText : public EngineTest {
 protected:
  // The record list and texts of the book file, read by a second engine.
  std::pair<std::vector<std::string>, std::string> Reread(std::size_t record) {
    HeadlessPort other_port;
    BookSession other_session(other_port, dir.path());
    RecordPresenter& other = other_session.presenter;
    other.SetPassword("");
    EXPECT_EQ(other.LoadBook(PathOf("book")), Result::kOk);
    other.ListCapClick(static_cast<int>(record));
    return {std::vector<std::string>(other.Document().Titles()), other_port.info_box};
  }
};

TEST_F(UnsavedText, SavingStoresWhatTheBoxesHold) {
  OpenBook({{"A", "one"}, {"B", "two"}});
  port.title_box = "new title ";
  port.info_box = "new info";
  EXPECT_TRUE(engine.HasUnsavedChanges());
  ASSERT_EQ(engine.SaveBook(), Result::kOk);
  EXPECT_EQ(port.status, Gbk("保存成功!"));
  EXPECT_FALSE(engine.HasUnsavedChanges());
  const auto [titles, info] = Reread(0);
  EXPECT_EQ(titles, (std::vector<std::string>{"new title", "B"}));
  EXPECT_EQ(info, "new info");
}

TEST_F(UnsavedText, EachBoxAloneCountsAsUnsaved) {
  OpenBook({{"A", "one", "YES", "info"}});
  port.title_box = "A2";
  EXPECT_TRUE(engine.HasUnsavedChanges());
  port.title_box = " A\t";
  EXPECT_FALSE(engine.HasUnsavedChanges()) << "the box's text is stored trimmed";
  port.info_box = "info2";
  EXPECT_TRUE(engine.HasUnsavedChanges());
  engine.EditInfoExit();
  ASSERT_EQ(engine.SaveBook(), Result::kOk);
  EXPECT_FALSE(engine.HasUnsavedChanges());
}

TEST_F(UnsavedText, NothingTakesTypingWhileNoRecordIsCurrent) {
  EXPECT_FALSE(port.record_editable) << "no book at start";
  OpenBook({});
  EXPECT_FALSE(port.record_editable);
  EXPECT_EQ(port.editor_hint, Gbk("右键资料列表可新建资料"));

  OpenBook({{"A", "one"}});
  EXPECT_TRUE(port.record_editable);
  EXPECT_EQ(port.editor_hint, "");
  engine.DelSource();
  EXPECT_FALSE(port.record_editable) << "the last record was deleted";

  OpenBook({{"A", "one"}}, "secret");
  engine.SetPassword("wrong");
  ASSERT_EQ(engine.LoadBook(PathOf("book")), Result::kLocked);
  EXPECT_FALSE(port.record_editable);
  EXPECT_EQ(port.editor_hint, "") << "a locked book offers no new record";
}

TEST_F(UnsavedText, PastingWithoutARecordPutsNothingInTheEditor) {
  OpenBook({});
  port.clipboard = "clip";
  engine.PasteFromClip();
  engine.NAppendClick();
  EXPECT_EQ(port.editor_text, "");
}

TEST_F(UnsavedText, AMovedCaretAloneIsNoUnsavedChangeButIsSaved) {
  OpenBook({{"A", "one two"}});
  port.caret = 4;
  engine.SetMark();
  EXPECT_FALSE(engine.HasUnsavedChanges());
  port.title_box = "A2";
  engine.CommitTitleEdit();
  ASSERT_EQ(engine.SaveBook(), Result::kOk);
  EXPECT_EQ(format::GetTagInt(engine.Document().Lines()[1], "MARK"), 4);

  engine.MemoSourceChange();
  port.caret = 2;
  engine.SetMark();
  EXPECT_TRUE(engine.HasUnsavedChanges()) << "the edit still counts";
}

TEST_F(UnsavedText, OnlyRegularFilesAreBooks) {
  ASSERT_EQ(::mkfifo(PathOf("pipe").c_str(), 0600), 0);
  ::symlink("/dev/null", PathOf("device").c_str());
  OpenBook({{"A", "one"}});
  engine.Shelf().Scan(dir.path());
  EXPECT_EQ(engine.Shelf().Names(), (std::vector<std::string>{"book"}));
  for (const char* name : {"pipe", "device"}) {
    EXPECT_EQ(engine.LoadBook(PathOf(name)), Result::kReadFailed) << name;
    EXPECT_EQ(port.status, Gbk("资料文件未找到或读取资料文件出错!"));
  }
}

}  // namespace
}  // namespace vev::engine::testing
