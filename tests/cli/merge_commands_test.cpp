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
  // The book is built without running vev, so merges can be tested on exact contents with no
  // backups beside them.
  const std::string key = crypto::DeriveBookKey(password);
  std::string bytes = format::NewBookHeader(crypto::FastHash16Hex(key)) + "\r\n";
  for (const Record& record : records) {
    // A record is two CRLF-ended lines: the tags with the enciphered title, then the enciphered
    // text. The test of books cut short counts back from the next <CAP> and depends on this
    // layout.
    bytes += "<CAP>" + crypto::EncryptToHex(text::BytesFromUtf8(record.title), key) +
             "<TYPE>SRC<INF><WRAP>YES<MARK>1<>\r\n" +
             crypto::EncryptToHex(text::BytesFromUtf8(record.text), key) + "\r\n";
  }
  return bytes;
}

class MergeCommands : public ::testing::Test {
 protected:
  // Splits at LF and drops it; a final line end adds no empty line. "a\nb\n" and "a\nb" both give
  // a, b: without a last LF, end is npos and substr takes the rest.
  static std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < text.size();) {
      const std::size_t end = text.find('\n', at);
      lines.push_back(text.substr(at, end - at));
      at = end == std::string::npos ? text.size() : end + 1;
    }
    return lines;
  }
  std::string Path(std::string_view name) const { return folder_.Path(name); }
  void Write(std::string_view name, const std::vector<Record>& records,
             const std::string& password = kPassword) {
    folder_.Write(name, BookBytes(records, password));
  }
  // passwords is all of standard input, one password a line. A merge of books under different
  // passwords reads the second line for the other book.
  VevRun Run(std::vector<std::string> args, const std::string& passwords = kPassword + "\n") {
    args.push_back("--password-stdin");
    return RunVev(args, passwords);
  }
  // The book as textconv prints it.
  std::string Text(std::string_view name) {
    // Opens with the default password, so it suits only books under that one.
    VevRun run = Run({"textconv", Path(name)});
    EXPECT_EQ(run.status, 0) << run.err;
    return run.out;
  }

  // A git repository in repo/ configured as the README says, with this build's vev and the
  // password from a command; false when git is not installed.
  bool MakeRepository() {
    if (std::system("git --version >/dev/null 2>&1") != 0) return false;
    repo_ = Path("repo");
    std::filesystem::create_directory(repo_);
    const std::string vev = VEV_BINARY;
    EXPECT_EQ(Git("init -q ."), 0);
    EXPECT_EQ(Git("config merge.vev.name 'VELTRAX book'"), 0);
    // git puts the base in %O, ours in %A, theirs in %B and the book's path in the work tree in
    // %P. The driver must leave its result in %A.
    EXPECT_EQ(Git("config merge.vev.driver '" + vev + " merge-driver %O %A %B %P'"), 0);
    EXPECT_EQ(Git("config diff.vev.textconv '" + vev + " textconv'"), 0);
    // The attributes tie *.vev files to the driver and the textconv configured above; without them
    // git would treat the books as ordinary files.
    folder_.Write("repo/.gitattributes", "*.vev merge=vev diff=vev\n");
    return true;
  }
  int Git(const std::string& command) {
    // The user's and the system's git settings are shut out so they can't change the result. vev
    // runs as git's child here, so the password comes through the environment.
    const std::string git =
        "GIT_CONFIG_GLOBAL=/dev/null GIT_CONFIG_NOSYSTEM=1 VEV_PASSWORD_COMMAND='echo pw' "
        "git -c user.name=t -c user.email=t@example.org -c init.defaultBranch=main ";
    // Output is gathered in repo/git.log, where the tests look for the driver's messages.
    const std::string line = "cd '" + repo_ + "' && " + git + command + " >>git.log 2>&1";
    const int status = std::system(line.c_str());
    // Gives git's own exit status, or -1 when the shell didn't end normally.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  // Writes repo/notes.vev with these records and commits everything.
  void Commit(const std::vector<Record>& records, const std::string& message) {
    std::filesystem::remove(repo_ + "/notes.vev");
    folder_.Write("repo/notes.vev", BookBytes(records));
    // Takes in .gitattributes as well as the book, so both branches start with the same
    // attributes. A failed ASSERT_ here leaves only this helper, not the test.
    ASSERT_EQ(Git("add -A"), 0);
    ASSERT_EQ(Git("commit -q -m '" + message + "'"), 0);
  }

  TempFolder folder_;
  std::string repo_;
};

TEST_F(MergeCommands, TextconvPrintsOneBlockPerRecord) {
  // The three texts differ in how they end: no final line end, nothing at all, and CRLF. The
  // output has LF throughout, and a missing final line end is added unless the text is empty; a
  // blank line then closes each block.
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
  // Saving through vev keeps the book's earlier bytes as a backup. They hold a, b and c, the same
  // records other.vev was changed from, so the merge can use them as its base.
  ASSERT_EQ(Run({"add", Path("book.vev"), Path("d.txt")}).status, 0);
  VevRun run = Run({"merge", Path("book.vev"), Path("other.vev")});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.err.find("1 changed"), std::string::npos) << run.err;
  // b2 is taken because only other.vev changed b. d stays because the base lacks it too: it is new
  // here, not deleted there.
  EXPECT_EQ(Text("book.vev"),
            "=== 1: a ===\n\na\n\n=== 2: b ===\n\nb2\n\n=== 3: c ===\n\nc\n\n"
            "=== 4: d ===\n\nd\n\n");
  // The other book is only read.
  EXPECT_EQ(Text("other.vev"), "=== 1: a ===\n\na\n\n=== 2: b ===\n\nb2\n\n=== 3: c ===\n\nc\n\n");
}

TEST_F(MergeCommands, ARecordChangedOnBothSidesIsKeptTwiceAndOutLeavesTheBookAlone) {
  Write("base.vev", {{"a", "a"}, {"b", "b"}});
  Write("book.vev", {{"a", "a"}, {"b", "b2"}});
  Write("other.vev", {{"a", "a"}, {"b", "b3"}});
  const std::string before = folder_.Read("book.vev");
  // Both books changed b from the base given by --base, so neither version can win. -o sends the
  // result to a new file.
  VevRun run = Run({"merge", Path("book.vev"), Path("other.vev"), "--base", Path("base.vev"), "-o",
                    Path("out.vev")});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.err.find("1 of"), std::string::npos) << run.err;
  // Our version keeps its title and number 2; theirs follows as number 3 with a mark on its title.
  EXPECT_NE(run.err.find("kept twice: 2 \"b\" and 3 \"b (冲突)\""), std::string::npos) << run.err;
  EXPECT_EQ(Text("out.vev"),
            "=== 1: a ===\n\na\n\n=== 2: b ===\n\nb2\n\n=== 3: b (冲突) ===\n\nb3\n\n");
  EXPECT_EQ(folder_.Read("book.vev"), before);
  // book.vev wasn't saved, so no backup was made.
  EXPECT_FALSE(std::filesystem::exists(Path(".veltrax-backups")));
  // OUT is a new file.
  EXPECT_EQ(Run({"merge", Path("book.vev"), Path("other.vev"), "-o", Path("out.vev")}).status, 1);
}

// Books made by vev carry identities: records added to the book after the copy split off stay,
// whatever its backups hold, and merging the same copy again changes nothing.
TEST_F(MergeCommands, CopiesOfABookAreMergedRecordByRecordAndOnlyOnce) {
  // Each file holds its own name, and add takes the title from the file name.
  for (const char* name : {"n1", "n2", "m", "a", "x"})
    folder_.Write(std::string(name) + ".txt", name);
  ASSERT_EQ(Run({"new", Path("b.vev")}).status, 0);
  ASSERT_EQ(Run({"add", Path("b.vev"), Path("n1.txt"), Path("n2.txt")}).status, 0);
  // A copy of the bytes carries the records' identities along, so both books know n1 and n2 as the
  // same records.
  folder_.Write("other.vev", folder_.Read("b.vev"));
  ASSERT_EQ(Run({"add", Path("other.vev"), Path("m.txt")}).status, 0);
  ASSERT_EQ(Run({"add", Path("b.vev"), Path("a.txt")}).status, 0);
  // This second save leaves a backup that already holds a, which other.vev lacks. Judged by that
  // backup alone, a would look deleted in the copy.
  ASSERT_EQ(Run({"add", Path("b.vev"), Path("x.txt")}).status, 0);
  VevRun run = Run({"merge", Path("b.vev"), Path("other.vev")});
  ASSERT_EQ(run.status, 0) << run.err;
  // Joins the titles in book order. Each is cut after ": ", so "=== 1: n1 ===" gives "n1 ===|"
  // with the closing marks kept.
  const auto titles = [this](std::string_view book) {
    std::string out;
    for (const std::string& line : Lines(Text(book))) {
      if (line.starts_with("=== ")) out += line.substr(line.find(": ") + 2) + "|";
    }
    return out;
  };
  // m comes right after n2, the record it follows in other.vev, and so ahead of a and x.
  EXPECT_EQ(titles("b.vev"), "n1 ===|n2 ===|m ===|a ===|x ===|");

  folder_.Write("here.txt", "here");
  folder_.Write("there.txt", "there");
  // put changes the text of record 1 and keeps its title. Both books now have different texts for
  // one record, so the next merge keeps both.
  ASSERT_EQ(Run({"put", Path("b.vev"), "1", Path("here.txt")}).status, 0);
  ASSERT_EQ(Run({"put", Path("other.vev"), "1", Path("there.txt")}).status, 0);
  ASSERT_EQ(Run({"merge", Path("b.vev"), Path("other.vev")}).status, 0);
  const std::string merged = Text("b.vev");
  EXPECT_EQ(titles("b.vev"), "n1 ===|n1 (冲突) ===|n2 ===|m ===|a ===|x ===|");
  // The first repeat must find the conflict already settled, and the second must find that the
  // first repeat left nothing new to merge.
  for (int again = 0; again < 2; ++again) {
    run = Run({"merge", Path("b.vev"), Path("other.vev")});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err.find("kept twice"), std::string::npos) << run.err;
    EXPECT_EQ(Text("b.vev"), merged);
  }
}

TEST_F(MergeCommands, ACopyUnderAnotherPasswordAsksForIt) {
  Write("book.vev", {{"a", "a"}});
  Write("other.vev", {{"b", "b"}}, "other");
  const std::string before = folder_.Read("book.vev");
  // The first line opens book.vev and the second is tried on other.vev, so this fails at the other
  // book and the next line's run at the first.
  EXPECT_EQ(Run({"merge", Path("book.vev"), Path("other.vev")}, "pw\nwrong\n").status, 2);
  EXPECT_EQ(Run({"merge", Path("book.vev"), Path("other.vev")}, "wrong\n").status, 2);
  EXPECT_EQ(Run({"merge", Path("book.vev"), Path("missing.vev")}).status, 1);
  // None of the three refused merges may have touched the book.
  EXPECT_EQ(folder_.Read("book.vev"), before);
  VevRun run = Run({"merge", Path("book.vev"), Path("other.vev")}, "pw\nother\n");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.err.find("no common earlier version"), std::string::npos) << run.err;
  // With no earlier version to compare with, b can't be told from a record deleted here, so it is
  // brought in with the mark.
  EXPECT_EQ(Text("book.vev"), "=== 1: a ===\n\na\n\n=== 2: b (冲突) ===\n\nb\n\n");
}

TEST_F(MergeCommands, TheMergeDriverWritesOverOursAndKeepsNoBackup) {
  // O is the base, A ours and B theirs. Ours changed a and theirs added c, so the result, written
  // over A, has both changes and no conflict.
  Write("O", {{"a", "a"}, {"b", "b"}});
  Write("A", {{"a", "a2"}, {"b", "b"}});
  Write("B", {{"a", "a"}, {"b", "b"}, {"c", "c"}});
  VevRun run = Run({"merge-driver", Path("O"), Path("A"), Path("B")});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(Text("A"), "=== 1: a ===\n\na2\n\n=== 2: b ===\n\nb\n\n=== 3: c ===\n\nc\n\n");
  EXPECT_FALSE(std::filesystem::exists(Path(".veltrax-backups")));
}

// The git configuration the README gives, with this build's vev and the password from a command.
TEST_F(MergeCommands, GitMergesABookChangedOnTwoBranchesAndDiffsItAsText) {
  if (!MakeRepository()) GTEST_SKIP() << "git is not installed";
  Commit({{"a", "a"}, {"b", "b"}, {"c", "c"}}, "base");
  ASSERT_EQ(Git("checkout -q -b other"), 0);
  Commit({{"a", "a"}, {"b", "b"}, {"c", "c2"}}, "other");
  ASSERT_EQ(Git("checkout -q main"), 0);
  // main changes a while other changed c, so each side's change can be taken.
  Commit({{"a", "a1"}, {"b", "b"}, {"c", "c"}}, "main");
  ASSERT_EQ(Git("merge -q --no-edit other"), 0) << folder_.Read("repo/git.log");
  EXPECT_EQ(Text("repo/notes.vev"),
            "=== 1: a ===\n\na1\n\n=== 2: b ===\n\nb\n\n=== 3: c ===\n\nc2\n\n");

  // HEAD~1 is the merge's first parent, main's own commit, so the diff shows only what came from
  // other.
  ASSERT_EQ(Git("diff --output=diff.txt HEAD~1 HEAD -- notes.vev"), 0);
  const std::string diff = folder_.Read("repo/diff.txt");
  EXPECT_NE(diff.find("-c\n+c2\n"), std::string::npos) << diff;
  EXPECT_EQ(diff.find("Binary"), std::string::npos) << diff;
}

// Both versions of a record are kept, and git stops instead of committing them: the merged book
// waits in the work tree, named in the driver's messages by its path, not git's temporary file.
TEST_F(MergeCommands, GitStopsWithAConflictWhenBothBranchesChangedOneRecord) {
  if (!MakeRepository()) GTEST_SKIP() << "git is not installed";
  Commit({{"a", "a"}, {"b", "b"}, {"c", "c"}}, "base");
  ASSERT_EQ(Git("checkout -q -b other"), 0);
  Commit({{"a", "a"}, {"b", "b2"}, {"c", "c"}}, "other");
  ASSERT_EQ(Git("checkout -q main"), 0);
  // main is checked out when merging, so b3 is our version and keeps the title, while b2 from
  // other gets the mark.
  Commit({{"a", "a"}, {"b", "b3"}, {"c", "c"}}, "main");
  EXPECT_NE(Git("merge -q --no-edit other"), 0);
  const std::string log = folder_.Read("repo/git.log");
  EXPECT_NE(log.find("CONFLICT"), std::string::npos) << log;
  // The driver names the book by the path git passes as %P.
  EXPECT_NE(log.find("notes.vev: records changed on both sides are kept twice"), std::string::npos)
      << log;
  EXPECT_NE(log.find("kept twice: 2 \"b\" and 3 \"b (冲突)\""), std::string::npos) << log;
  // ".merge_file" starts the names of git's temporary files, which would mean nothing to the user.
  EXPECT_EQ(log.find(".merge_file"), std::string::npos) << log;
  // git keeps MERGE_HEAD while a merge waits to be committed.
  EXPECT_TRUE(std::filesystem::exists(repo_ + "/.git/MERGE_HEAD")) << "nothing was committed";
  EXPECT_EQ(Text("repo/notes.vev"),
            "=== 1: a ===\n\na\n\n=== 2: b ===\n\nb3\n\n=== 3: b (冲突) ===\n\nb2\n\n"
            "=== 4: c ===\n\nc\n\n");
  // The user keeps what is wanted and commits.
  EXPECT_EQ(Git("add notes.vev"), 0);
  // Commits with the message git prepared, which ends the merge.
  EXPECT_EQ(Git("commit -q --no-edit"), 0) << folder_.Read("repo/git.log");
}

TEST_F(MergeCommands, TheMergeDriverNamesTheBookAndNeverSuggestsStandardInput) {
  Write("O", {{"a", "a"}, {"b", "b"}});
  Write("A", {{"a", "a"}, {"b", "b2"}});
  Write("B", {{"a", "a"}, {"b", "b3"}});
  const std::string before = folder_.Read("A");
  VevOptions no_password;
  no_password.env = {"VEV_PASSWORD_COMMAND"};
  // RunVev is called directly because Run() would add --password-stdin. git runs the driver, so
  // the error has to point to the variable, not to an option the user has no place to type.
  VevRun run = RunVev({"merge-driver", Path("O"), Path("A"), Path("B"), "notes.vev"}, no_password);
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("VEV_PASSWORD_COMMAND"), std::string::npos) << run.err;
  EXPECT_EQ(run.err.find("--password-stdin"), std::string::npos) << run.err;

  VevOptions wrong;
  wrong.env = {"VEV_PASSWORD_COMMAND=echo wrong"};
  run = RunVev({"merge-driver", Path("O"), Path("A"), Path("B"), "notes.vev"}, wrong);
  EXPECT_EQ(run.status, 2);
  // The fifth argument names the book in messages, so the path of A must not appear.
  EXPECT_NE(run.err.find("wrong password for notes.vev"), std::string::npos) << run.err;
  EXPECT_EQ(run.err.find(Path("A")), std::string::npos) << run.err;
  EXPECT_EQ(folder_.Read("A"), before);

  // Without the book's path the files given are named, as before.
  run = Run({"merge-driver", Path("O"), Path("A"), Path("B")});
  // A driver that kept a record twice ends with 1 though A is completely written; that status
  // makes git stop. The plain merge command gives 0 for the same outcome.
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find(Path("A") + ": records changed on both sides are kept twice"),
            std::string::npos)
      << run.err;
  EXPECT_EQ(Text("A"), "=== 1: a ===\n\na\n\n=== 2: b ===\n\nb2\n\n=== 3: b (冲突) ===\n\nb3\n\n");
}

// A classic copy that a sync program had not finished writing would merge as a book without its
// last records, and so delete them; it is refused, and reading it stays as it was.
TEST_F(MergeCommands, ABookCutShortOrWithTextOtherThanHexIsNotMerged) {
  const std::string whole = BookBytes({{"a", "a"}, {"b", "bbbbbbbb"}, {"c", "c"}});
  // Where record 3 starts. The bytes just before it are the end of record 2's text and its CRLF,
  // so third - 6 cuts off the line end and four hex digits.
  const std::size_t third = whole.rfind("<CAP>");
  // The second case goes back only four bytes, the CRLF and two digits, and puts "ab" and a CRLF
  // in their place. The length is unchanged, so only the lower-case letters are wrong.
  const struct {
    const char* what;
    std::string bytes;
    const char* says;
  } kCases[] = {
      {"cut in a record's text", whole.substr(0, third - 6), "is cut short"},
      {"lower-case text", whole.substr(0, third - 4) + "ab\r\n" + whole.substr(third),
       "the text of record 2 is not enciphered text"},
  };
  Write("book.vev", {{"a", "a"}, {"b", "b"}, {"c", "c"}});
  Write("base.vev", {{"a", "a"}, {"b", "b"}, {"c", "c"}});
  const std::string book = folder_.Read("book.vev");
  for (const auto& c : kCases) {
    folder_.Write("copy.vev", c.bytes);
    // The bad copy is tried as the other book, as the book merged into, and as the driver's
    // theirs; it must be the one named each time.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"merge", Path("book.vev"), Path("copy.vev")},
          std::vector<std::string>{"merge", Path("copy.vev"), Path("base.vev")},
          std::vector<std::string>{"merge-driver", Path("base.vev"), Path("book.vev"),
                                   Path("copy.vev")}}) {
      const VevRun run = Run(args);
      EXPECT_EQ(run.status, 1) << c.what << " " << args[0];
      EXPECT_NE(run.err.find(Path("copy.vev") + " is "), std::string::npos) << run.err;
      EXPECT_NE(run.err.find(c.says), std::string::npos) << c.what << ": " << run.err;
      EXPECT_EQ(folder_.Read("book.vev"), book) << c.what;
    }
    // Reading isn't refused: textconv still prints such a copy.
    EXPECT_EQ(Run({"textconv", Path("copy.vev")}).status, 0) << c.what;
  }
}

}  // namespace
}  // namespace vev::cli::testing
