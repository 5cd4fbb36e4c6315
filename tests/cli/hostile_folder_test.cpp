// vev on a book in a folder that others can write to: what is planted beside the book is never
// written through nor deleted, and a blocked backups folder does not stop a save.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "cli/run_vev.h"

namespace vev::cli::testing {
namespace {

namespace fs = std::filesystem;

const std::string kPassword = "pw\n";

// Uses lstat, so a link is seen as itself and not as its target. The type bits are kept for
// S_ISREG, and 0 stands for a missing path.
mode_t ModeOf(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 ? st.st_mode : 0;
}

class VevHostileFolder : public ::testing::Test {
 protected:
  // A constructor can't use ASSERT_ macros, since they return from the function, so the setup
  // checks with EXPECT_.
  VevHostileFolder() {
    EXPECT_EQ(Run({"new", Book()}).status, 0);
    folder_.Write("a.txt", "a");
    EXPECT_EQ(Run({"add", Book(), folder_.Path("a.txt")}).status, 0);
    folder_.Write("victim.txt", "the user's own file");
    // 0644 differs from the 0600 vev gives its own files, so a change of mode made through a
    // planted link would show.
    EXPECT_EQ(::chmod(folder_.Path("victim.txt").c_str(), 0644), 0);
  }
  std::string Book() const { return folder_.Path("b.vev"); }
  VevRun Run(std::vector<std::string> args) {
    args.push_back("--password-stdin");
    return RunVev(args, kPassword);
  }

  TempFolder folder_;
};

TEST_F(VevHostileFolder, PlantedNamesAreNeitherWrittenThroughNorDeleted) {
  // The cases run in order on one book, so later ones see the records earlier ones added. plant
  // runs before the command, check after it.
  struct Case {
    const char* what;
    std::function<void()> plant;
    std::vector<std::string> command;
    std::function<void(const VevRun&)> check;
  };
  const std::string backups = folder_.Path(".veltrax-backups");
  const Case cases[] = {
      {"a copy of the book named like an old temporary file",
       [&] { fs::copy_file(Book(), folder_.Path(".b.vev.backup")); },
       {"list", Book()},
       [&](const VevRun&) { EXPECT_TRUE(fs::exists(folder_.Path(".b.vev.backup"))); }},
      {"a link at the classic copy's name",
       [&] { fs::create_symlink(folder_.Path("victim.txt"), Book() + ".classic"); },
       {"upgrade", Book()},
       [&](const VevRun&) {
         // The link was replaced by a regular private file instead of being followed to
         // victim.txt.
         EXPECT_TRUE(S_ISREG(ModeOf(Book() + ".classic")));
         EXPECT_EQ(ModeOf(Book() + ".classic") & 07777, 0600u);
       }},
      {"a link at the backups folder's name",
       [&] {
         fs::create_directory(folder_.Path("elsewhere"));
         fs::create_directory_symlink(folder_.Path("elsewhere"), backups);
       },
       {"add", Book(), folder_.Path("a.txt")},
       [&](const VevRun& run) {
         // Nothing was saved through the link, and the command still succeeds with a message
         // saying why no backup was kept.
         EXPECT_TRUE(fs::is_empty(folder_.Path("elsewhere")));
         EXPECT_NE(run.err.find("no backup was kept: " + backups + " is a symbolic link"),
                   std::string::npos)
             << run.err;
       }},
      {"a plain file at the backups folder's name",
       [&] { folder_.Write(".veltrax-backups", "planted"); },
       {"add", Book(), folder_.Path("a.txt")},
       [&](const VevRun& run) {
         EXPECT_EQ(folder_.Read(".veltrax-backups"), "planted");
         EXPECT_NE(run.err.find("no backup was kept: " + backups + " is not a folder"),
                   std::string::npos)
             << run.err;
         // Three records: one from the constructor, one from the linked-folder case and one from
         // this add.
         EXPECT_EQ(Run({"list", Book()}).out, "1\ta\n2\ta\n3\ta\n") << "saved all the same";
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Clears what earlier commands or cases left at this name so plant can use it. A link is
    // removed without touching the folder it points to.
    fs::remove_all(backups);
    c.plant();
    const VevRun run = Run(c.command);
    EXPECT_EQ(run.status, 0) << run.err;
    // Checked after every case: neither the contents nor the mode of the user's file may change.
    EXPECT_EQ(folder_.Read("victim.txt"), "the user's own file");
    EXPECT_EQ(ModeOf(folder_.Path("victim.txt")) & 07777, 0644u);
    c.check(run);
  }
}

TEST_F(VevHostileFolder, ExportForcedOverAnOpenFileWritesAPrivateOne) {
  folder_.Write("out.txt", "older");
  ASSERT_EQ(::chmod(folder_.Path("out.txt").c_str(), 0644), 0);
  ASSERT_EQ(Run({"export", Book(), "1", folder_.Path("out.txt"), "--force"}).status, 0);
  // The record was made from "a" without a line end; the export ends its last line.
  EXPECT_EQ(folder_.Read("out.txt"), "a\n");
  // The older file's 0644 must not carry over to the new contents.
  EXPECT_EQ(ModeOf(folder_.Path("out.txt")) & 07777, 0600u);
}

}  // namespace
}  // namespace vev::cli::testing
