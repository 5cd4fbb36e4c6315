// vev edit on a classic and a strong book: the editor's changes are saved, an unchanged file
// writes nothing, a book saved meanwhile by another program is not overwritten, and no plain
// text stays behind however the editor or vev ends.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <set>
#include <string>
#include <vector>

#include "cli/run_vev.h"

namespace vev::cli::testing {
namespace {

std::set<std::string> Entries(const std::string& folder) {
  std::set<std::string> names;
  if (DIR* dir = ::opendir(folder.c_str())) {
    while (const dirent* entry = ::readdir(dir)) {
      const std::string name = entry->d_name;
      if (name != "." && name != "..") names.insert(name);
    }
    ::closedir(dir);
  }
  return names;
}

class EditCommand : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    if (GetParam()) {
      ASSERT_TRUE(MakeQuickStrongBook(Book(), "pw"));
    } else {
      ASSERT_EQ(RunVev({"new", Book(), "--password-stdin"}, "pw\n").status, 0);
    }
    for (const char* name : {"一", "二"}) {
      ASSERT_EQ(Vev({"add", Book(), "-", "--title", name}, std::string(name) + "\n第二行\n").status,
                0);
    }
    ::mkdir(Runtime().c_str(), 0700);
  }

  std::string Book() const { return folder_.Path("b.vev"); }
  std::string Runtime() const { return folder_.Path("run"); }

  // vev with the password from a command and an editor script whose body is given; the
  // script's $1 is the file to edit.
  VevRun Vev(std::vector<std::string> args, std::string input = {},
             const std::string& editor = "true") {
    folder_.Write("editor.sh", editor + "\n");
    args.push_back("--password-command");
    args.push_back("echo pw");
    VevOptions options;
    options.input = std::move(input);
    options.env = {"VISUAL", "EDITOR=sh " + folder_.Path("editor.sh"),
                   "XDG_RUNTIME_DIR=" + Runtime(), "VEV_PASSWORD_COMMAND=echo pw"};
    return RunVev(args, options);
  }
  VevRun Edit(const std::string& editor, std::vector<std::string> more = {}) {
    std::vector<std::string> args = {"edit", Book(), "1"};
    args.insert(args.end(), more.begin(), more.end());
    return Vev(args, {}, editor);
  }

  TempFolder folder_;
};

TEST_P(EditCommand, TheEditorsChangesAreSavedFromAPrivateFile) {
  const std::string mode = folder_.Path("mode");
  VevRun run = Edit("stat -c %a \"$1\" > " + mode + "; printf '改过\\n的文本\\n' > \"$1\"");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(folder_.Read("mode"), "600\n");
  EXPECT_EQ(Vev({"cat", Book(), "1"}).out, "改过\r\n的文本\r\n");
  EXPECT_EQ(Vev({"list", Book()}).out, "1\t一\n2\t二\n");
  EXPECT_TRUE(Entries(Runtime()).empty());

  // With --title the first line is the title; the file shows line breaks as LF.
  const std::string seen = folder_.Path("seen");
  run = Edit("cp \"$1\" " + seen + "; printf '新题\\n新文\\n' > \"$1\"", {"--title"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(folder_.Read("seen"), "一\n改过\n的文本\n");
  EXPECT_EQ(Vev({"list", Book()}).out, "1\t新题\n2\t二\n");
  EXPECT_EQ(Vev({"cat", Book(), "1"}).out, "新文\r\n");
}

TEST_P(EditCommand, AnUnchangedFileOrAFailingEditorWritesNothing) {
  const std::string before = folder_.Read("b.vev");
  const std::set<std::string> beside = Entries(folder_.Path(""));
  VevRun unchanged = Edit("touch \"$1\"");
  EXPECT_EQ(unchanged.status, 0) << unchanged.err;
  EXPECT_NE(unchanged.err.find("unchanged"), std::string::npos) << unchanged.err;
  VevRun failed = Edit("echo changed > \"$1\"; exit 3");
  EXPECT_EQ(failed.status, 1) << failed.err;
  VevRun killed = Edit("echo changed > \"$1\"; kill -KILL $$");
  EXPECT_EQ(killed.status, 1) << killed.err;
  EXPECT_EQ(folder_.Read("b.vev"), before);
  EXPECT_EQ(Entries(folder_.Path("")), beside) << "no backup of an unchanged book";
  EXPECT_TRUE(Entries(Runtime()).empty());
}

// SIGTERM to vev while the editor runs (and has left a swap file beside the text) ends the
// editor and leaves nothing of the text.
TEST_P(EditCommand, SigtermWhileTheEditorRunsLeavesNoPlainText) {
  const std::string before = folder_.Read("b.vev");
  VevRun run = Edit("cp \"$1\" \"$1.swp\"; echo changed > \"$1\"; kill -TERM $PPID; exec sleep 20");
  EXPECT_EQ(run.status, -1) << "ended by the signal";
  EXPECT_TRUE(Entries(Runtime()).empty());
  EXPECT_EQ(folder_.Read("b.vev"), before);
}

TEST_P(EditCommand, ABookSavedMeanwhileIsNotOverwritten) {
  // Another program changes record 2 while record 1 is edited: both changes are kept.
  folder_.Write("other.txt", "另一个");
  const std::string other_put = "vev put " + Book() + " 2 " + folder_.Path("other.txt");
  VevRun run = Edit(std::string(VEV_BINARY) + other_put.substr(3) + " && echo mine > \"$1\"");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(Vev({"cat", Book(), "1"}).out, "mine\r\n");
  EXPECT_EQ(Vev({"cat", Book(), "2"}).out, "另一个\r\n");

  // Another program changes record 1 itself: the edit is refused and its version stays.
  const std::string same_put =
      std::string(VEV_BINARY) + " put " + Book() + " 1 " + folder_.Path("other.txt");
  run = Edit(same_put + " && echo mine again > \"$1\"");
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_NE(run.err.find("changed by another program"), std::string::npos) << run.err;
  EXPECT_EQ(Vev({"cat", Book(), "1"}).out, "另一个\r\n");
  EXPECT_TRUE(Entries(Runtime()).empty());
}

INSTANTIATE_TEST_SUITE_P(ClassicAndStrong, EditCommand, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Strong" : "Classic"; });

}  // namespace
}  // namespace vev::cli::testing
