// vev merge, merge-driver and textconv end to end, and a git repository that merges a book
// changed on two branches with them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "cli/run_vev.h"
#include "crypto/fast_hash.h"
#include "crypto/mseq.h"
#include "format/book_layout.h"
#include "text/gb_codec.h"

namespace vev::cli::testing {
namespace {

const std::string kPassword = "pw";

struct Record {
  std::string title;  // UTF-8
  std::string text;   // UTF-8
};

// A classic book's bytes with these records, under password.
std::string BookBytes(const std::vector<Record>& records, const std::string& password = kPassword) {
  const std::string key = crypto::DeriveBookKey(password);
  std::string bytes = format::NewBookHeader(crypto::FastHash16Hex(key)) + "\r\n";
  for (const Record& record : records) {
    bytes += "<CAP>" + crypto::EncryptToHex(text::BytesFromUtf8(record.title), key) +
             "<TYPE>SRC<INF><WRAP>YES<MARK>1<>\r\n" +
             crypto::EncryptToHex(text::BytesFromUtf8(record.text), key) + "\r\n";
  }
  return bytes;
}

class MergeCommands : public ::testing::Test {
 protected:
  std::string Path(std::string_view name) const { return folder_.Path(name); }
  void Write(std::string_view name, const std::vector<Record>& records,
             const std::string& password = kPassword) {
    folder_.Write(name, BookBytes(records, password));
  }
  VevRun Run(std::vector<std::string> args, const std::string& passwords = kPassword + "\n") {
    args.push_back("--password-stdin");
    return RunVev(args, passwords);
  }
  // The book as textconv prints it.
  std::string Text(std::string_view name) {
    VevRun run = Run({"textconv", Path(name)});
    EXPECT_EQ(run.status, 0) << run.err;
    return run.out;
  }

  TempFolder folder_;
};

TEST_F(MergeCommands, TextconvPrintsOneBlockPerRecord) {
  Write("book.vev", {{"日记", "第一行\r\n第二行"}, {"empty", ""}, {"x", "y\r\n"}});
  EXPECT_EQ(Text("book.vev"),
            "=== 1: 日记 ===\n\n第一行\n第二行\n\n"
            "=== 2: empty ===\n\n\n"
            "=== 3: x ===\n\ny\n\n");
  EXPECT_EQ(Run({"textconv", Path("book.vev")}, "wrong\n").status, 2);
}

// The version both sides started from is found among the book's backups: a save through vev
// kept it there.
TEST_F(MergeCommands, MergeTakesEachSidesChangesWithTheBackupAsBase) {
  Write("book.vev", {{"a", "a"}, {"b", "b"}, {"c", "c"}});
  Write("other.vev", {{"a", "a"}, {"b", "b2"}, {"c", "c"}});
  folder_.Write("d.txt", "d");
  ASSERT_EQ(Run({"add", Path("book.vev"), Path("d.txt")}).status, 0);
  VevRun run = Run({"merge", Path("book.vev"), Path("other.vev")});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.err.find("1 changed"), std::string::npos) << run.err;
  EXPECT_EQ(Text("book.vev"),
            "=== 1: a ===\n\na\n\n=== 2: b ===\n\nb2\n\n=== 3: c ===\n\nc\n\n"
            "=== 4: d ===\n\nd\n\n");
  EXPECT_EQ(Text("other.vev"), "=== 1: a ===\n\na\n\n=== 2: b ===\n\nb2\n\n=== 3: c ===\n\nc\n\n");
}

TEST_F(MergeCommands, ARecordChangedOnBothSidesIsKeptTwiceAndOutLeavesTheBookAlone) {
  Write("base.vev", {{"a", "a"}, {"b", "b"}});
  Write("book.vev", {{"a", "a"}, {"b", "b2"}});
  Write("other.vev", {{"a", "a"}, {"b", "b3"}});
  const std::string before = folder_.Read("book.vev");
  VevRun run = Run({"merge", Path("book.vev"), Path("other.vev"), "--base", Path("base.vev"), "-o",
                    Path("out.vev")});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.err.find("1 of"), std::string::npos) << run.err;
  EXPECT_EQ(Text("out.vev"),
            "=== 1: a ===\n\na\n\n=== 2: b ===\n\nb2\n\n=== 3: b (冲突) ===\n\nb3\n\n");
  EXPECT_EQ(folder_.Read("book.vev"), before);
  EXPECT_FALSE(std::filesystem::exists(Path(".veltrax-backups")));
  // OUT is a new file.
  EXPECT_EQ(Run({"merge", Path("book.vev"), Path("other.vev"), "-o", Path("out.vev")}).status, 1);
}

TEST_F(MergeCommands, ACopyUnderAnotherPasswordAsksForIt) {
  Write("book.vev", {{"a", "a"}});
  Write("other.vev", {{"b", "b"}}, "other");
  const std::string before = folder_.Read("book.vev");
  EXPECT_EQ(Run({"merge", Path("book.vev"), Path("other.vev")}, "pw\nwrong\n").status, 2);
  EXPECT_EQ(Run({"merge", Path("book.vev"), Path("other.vev")}, "wrong\n").status, 2);
  EXPECT_EQ(Run({"merge", Path("book.vev"), Path("missing.vev")}).status, 1);
  EXPECT_EQ(folder_.Read("book.vev"), before);
  VevRun run = Run({"merge", Path("book.vev"), Path("other.vev")}, "pw\nother\n");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.err.find("no common earlier version"), std::string::npos) << run.err;
  EXPECT_EQ(Text("book.vev"), "=== 1: a ===\n\na\n\n=== 2: b (冲突) ===\n\nb\n\n");
}

TEST_F(MergeCommands, TheMergeDriverWritesOverOursAndKeepsNoBackup) {
  Write("O", {{"a", "a"}, {"b", "b"}});
  Write("A", {{"a", "a2"}, {"b", "b"}});
  Write("B", {{"a", "a"}, {"b", "b"}, {"c", "c"}});
  VevRun run = Run({"merge-driver", Path("O"), Path("A"), Path("B")});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(Text("A"), "=== 1: a ===\n\na2\n\n=== 2: b ===\n\nb\n\n=== 3: c ===\n\nc\n\n");
  EXPECT_FALSE(std::filesystem::exists(Path(".veltrax-backups")));
}

// Runs a shell command in folder; its exit status.
int Shell(const std::string& folder, const std::string& command) {
  const std::string line = "cd '" + folder + "' && " + command + " >>git.log 2>&1";
  const int status = std::system(line.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The git configuration the README gives, with this build's vev and the password from a command.
TEST_F(MergeCommands, GitMergesABookChangedOnTwoBranchesAndDiffsItAsText) {
  if (std::system("git --version >/dev/null 2>&1") != 0) GTEST_SKIP() << "git is not installed";
  const std::string repo = Path("repo");
  std::filesystem::create_directory(repo);
  const std::string vev = VEV_BINARY;
  const std::string git =
      "GIT_CONFIG_GLOBAL=/dev/null GIT_CONFIG_NOSYSTEM=1 VEV_PASSWORD_COMMAND='echo pw' "
      "git -c user.name=t -c user.email=t@example.org -c init.defaultBranch=main ";
  ASSERT_EQ(Shell(repo, git + "init -q ."), 0);
  ASSERT_EQ(Shell(repo, git + "config merge.vev.name 'VELTRAX book'"), 0);
  ASSERT_EQ(Shell(repo, git + "config merge.vev.driver '" + vev + " merge-driver %O %A %B'"), 0);
  ASSERT_EQ(Shell(repo, git + "config diff.vev.textconv '" + vev + " textconv'"), 0);
  folder_.Write("repo/.gitattributes", "*.vev merge=vev diff=vev\n");
  const std::string notes = repo + "/notes.vev";
  auto commit = [&](const std::vector<Record>& records, const std::string& message) {
    std::filesystem::remove(notes);
    folder_.Write("repo/notes.vev", BookBytes(records));
    ASSERT_EQ(Shell(repo, git + "add -A && " + git + "commit -q -m '" + message + "'"), 0);
  };
  commit({{"a", "a"}, {"b", "b"}, {"c", "c"}}, "base");
  ASSERT_EQ(Shell(repo, git + "checkout -q -b other"), 0);
  commit({{"a", "a"}, {"b", "b"}, {"c", "c2"}}, "other");
  ASSERT_EQ(Shell(repo, git + "checkout -q main"), 0);
  commit({{"a", "a1"}, {"b", "b"}, {"c", "c"}}, "main");
  ASSERT_EQ(Shell(repo, git + "merge -q --no-edit other"), 0) << folder_.Read("repo/git.log");
  EXPECT_EQ(Text("repo/notes.vev"),
            "=== 1: a ===\n\na1\n\n=== 2: b ===\n\nb\n\n=== 3: c ===\n\nc2\n\n");

  ASSERT_EQ(Shell(repo, git + "diff --output=diff.txt HEAD~1 HEAD -- notes.vev"), 0);
  const std::string diff = folder_.Read("repo/diff.txt");
  EXPECT_NE(diff.find("-c\n+c2\n"), std::string::npos) << diff;
  EXPECT_EQ(diff.find("Binary"), std::string::npos) << diff;
}

}  // namespace
}  // namespace vev::cli::testing
