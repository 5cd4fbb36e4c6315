// The names other sync tools give the conflict copies of a book, and finding them beside it.
#include "engine/conflict_copies.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "book_fixture.h"

namespace vev::engine::testing {
namespace {

TEST(ConflictCopies, TheNamesOfUnisonRcloneNextcloudAndLocalisedDropboxAreKnown) {
  const struct {
    const char* name;
    bool copy;
  } kCases[] = {
      // Unison -copyonconflict, today's form and the one before it.
      {"笔记 (conflict_on_2026-12-18).vev", true},
      {"笔记 (conflict #2_on_2026-12-18).vev", true},
      {"笔记 (conflict_on_2026-12-18_was_deleted).vev", true},
      {"笔记 (copy: conflict on 2026-12-18).vev", true},
      {"笔记 (copy: conflict #1 on 2026-12-18).vev", true},
      {"笔记 (conflict on 2026-12-18).vev", false},
      {"笔记 (conflict_on_2026-12).vev", false},
      // rclone bisync: after the whole name, or before .vev with --suffix-keep-extension.
      {"笔记.vev..path1", true},
      {"笔记.vev..path2", true},
      {"笔记.vev.conflict1", true},
      {"笔记.vev.conflict12", true},
      {"笔记.conflict2.vev", true},
      {"笔记..path1.vev", true},
      {"笔记.vev..path3", false},
      {"笔记.vev.conflict", false},
      {"笔记.vev.conflict1.tmp", false},
      {"笔记.vev.path1", false},
      {"笔记本.vev.conflict1", false},
      // Nextcloud and ownCloud, with the user's name or without, and their older clients.
      {"笔记 (conflicted copy 张三 2026-12-18 101010).vev", true},
      {"笔记 (conflicted copy Anna Berg 2026-12-18 101010).vev", true},
      {"笔记_conflict-20261218-101010.vev", true},
      {"笔记_conflict-anna-20261218-101010.vev", true},
      {"笔记_conflict-2026-12-18.vev", false},
      {"笔记_conflict-20261218.vev", false},
      // Dropbox in French and Spanish.
      {"笔记 (copie en conflit de Laptop 2026-12-18).vev", true},
      {"笔记 (Copie en conflit de Laptop 2026-12-18).vev", true},
      {"笔记 (copia en conflicto de Laptop 2026-12-18).vev", true},
      {"笔记 (copie en conflit).vev", false},
      {"笔记 (copie 2026-12-18).vev", false},
      // Another book's copies, and the book itself.
      {"笔记.vev", false},
      {"笔记2 (conflict_on_2026-12-18).vev", false},
      {"笔记2_conflict-20261218-101010.vev", false},
      {"其他.vev..path1", false},
  };
  for (const auto& c : kCases) EXPECT_EQ(IsConflictCopyName(c.name, "笔记.vev"), c.copy) << c.name;
}

// rclone's copies have no .vev ending: they are not listed as books, yet found beside theirs.
TEST(ConflictCopies, CopiesWithoutTheBookEndingAreFoundBesideTheBook) {
  const TempFolder folder;
  for (const char* name : {"笔记.vev", "笔记.vev..path1", "笔记.vev.conflict2",
                           "笔记 (conflict_on_2026-12-18).vev", "其他.vev..path1", "笔记.txt"}) {
    WriteFile(folder.path() + name, "x\r\n");
  }
  ASSERT_EQ(::mkdir((folder.path() + "笔记.vev..path2").c_str(), 0700), 0);
  EXPECT_EQ(ConflictCopiesOf(folder.path() + "笔记.vev"),
            (std::vector<std::string>{folder.path() + "笔记 (conflict_on_2026-12-18).vev",
                                      folder.path() + "笔记.vev..path1",
                                      folder.path() + "笔记.vev.conflict2"}));
}

TEST(ConflictCopies, TheFirstBookThatIsNotNamedAsACopy) {
  const struct {
    std::vector<std::string> files;
    std::size_t first;
  } kCases[] = {
      {{"笔记.sync-conflict-20261216-101010-ABCDEFG.vev", "笔记.vev"}, 1},
      {{"a (conflicted copy 2026-12-16 101010).vev", "a.conflict1.vev", "a.vev", "b.vev"}, 2},
      {{"a.vev", "b.vev"}, 0},
      // A copy is chosen only when nothing else is there, its book gone or not.
      {{"笔记 (conflict_on_2026-12-18).vev", "其他.vev"}, 1},
      {{"笔记.sync-conflict-20261216-101010-ABCDEFG.vev"}, 0},
      {{}, 0},
  };
  for (const auto& c : kCases) EXPECT_EQ(FirstBookNotACopy(c.files), c.first) << c.files.size();
}

}  // namespace
}  // namespace vev::engine::testing
