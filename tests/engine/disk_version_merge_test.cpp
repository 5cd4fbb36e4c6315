// A save that finds the book changed on disk merges that version only when it is whole.
#include <gtest/gtest.h>

#include "book_fixture.h"
#include "format/line_list.h"

namespace vev::engine::testing {
namespace {

class DiskVersionMerge : public EngineTest {};

// A sync program still writing the book leaves it cut short: merged, its missing records would
// count as deleted there.
TEST_F(DiskVersionMerge, AVersionCutShortIsNotMergedAndNothingIsSaved) {
  OpenBook({{"A", "one"}, {"B", "two"}, {"C", "three"}});
  port.editor_text = "edited here";
  session.records.MemoSourceChange();
  const std::string whole = format::JoinLines(
      MakeBookLines("", {{"A", "their one"}, {"B", "two"}, {"C", "a longer third text"}}));
  const std::string cut = whole.substr(0, whole.size() - 7);
  WriteFile(PathOf("book"), cut);
  port.changed_on_disk_answer = ChangedOnDiskAnswer::kMerge;
  EXPECT_EQ(session.saving.SaveBook(), Result::kChanged);
  EXPECT_EQ(port.status, Gbk("磁盘上的版本不完整，可能还没同步完，未合并，未保存!"));
  EXPECT_TRUE(session.saving.HasUnsavedChanges());
  EXPECT_EQ(ReadFile(PathOf("book")), cut);
  EXPECT_EQ(session.book.RecordCount(), 3u);

  WriteFile(PathOf("book"), whole);  // the sync finished
  EXPECT_EQ(session.saving.SaveBook(), Result::kOk);
  EXPECT_EQ(session.book.RecordCount(), 4u);
  EXPECT_EQ(port.status, Gbk("已合并并保存，两边都改过的资料保留了两份: A"));
}

}  // namespace
}  // namespace vev::engine::testing
