// What vev writes never costs a book its records: killed writes, concurrent writers, careless
// arguments and imported encodings.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "cli/run_vev.h"
#include "text/gb_codec.h"

namespace vev::cli::testing {
namespace {

namespace fs = std::filesystem;

const std::string kPassword = "pw\n";

class BookSafety : public ::testing::Test {
 protected:
  std::string Book() const { return folder_.Path("notes.vev"); }

  VevRun Run(std::vector<std::string> args, long file_size_limit = -1) {
    args.push_back("--password-stdin");
    return RunVev(args, VevOptions{.input = kPassword, .file_size_limit = file_size_limit});
  }
  // list prints one line per record, so the line breaks are the count; an empty book prints
  // nothing and gives 0. The status is checked with EXPECT because ASSERT returns without a value
  // and cannot be used in a function returning int.
  int RecordCount() {
    const VevRun list = Run({"list", Book()});
    EXPECT_EQ(list.status, 0) << list.err;
    return static_cast<int>(std::count(list.out.begin(), list.out.end(), '\n'));
  }
  // Includes names that begin with a dot, which is what the tests look for; the iterator leaves
  // out . and .. by itself. It throws when the folder does not exist.
  std::vector<std::string> NamesIn(const std::string& folder) const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
      names.push_back(entry.path().filename().string());
    }
    return names;
  }

  TempFolder folder_;
};

TEST_F(BookSafety, ConcurrentAddsKeepEveryRecord) {
  ASSERT_EQ(Run({"new", Book()}).status, 0);
  constexpr int kWriters = 8;
  std::vector<pid_t> children;
  for (int i = 0; i < kWriters; ++i) {
    const std::string name = "note" + std::to_string(i) + ".txt";
    folder_.Write(name, "text " + std::to_string(i));
    const pid_t child = ::fork();
    // _exit ends the forked child at once with vev's status. Without it the child would go round
    // the loop and fork writers of its own, then run the test's remaining checks and cleanup
    // beside the parent.
    if (child == 0) ::_exit(Run({"add", Book(), folder_.Path(name)}).status);
    children.push_back(child);
  }
  for (pid_t child : children) {
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  // Two adds that both started from the same state and saved over one another would leave fewer
  // than 8 records although every child reported success.
  EXPECT_EQ(RecordCount(), kWriters);
}

TEST_F(BookSafety, ASaveKilledHalfWayLeavesNoCopyBehind) {
  ASSERT_EQ(Run({"new", Book()}).status, 0);
  // This record must make the book larger than the 300000-byte limit set below, so that the next
  // add is cut off while it rewrites the book.
  folder_.Write("big.txt", std::string(200000, 'x'));
  ASSERT_EQ(Run({"add", Book(), folder_.Path("big.txt")}).status, 0);
  const std::string before = folder_.Read("notes.vev");
  folder_.Write("more.txt", "more");
  // The file size limit ends the program with SIGXFSZ while it writes the new book.
  const VevRun killed = Run({"add", Book(), folder_.Path("more.txt")}, 300000);
  EXPECT_NE(killed.status, 0);
  EXPECT_EQ(folder_.Read("notes.vev"), before);
  for (const std::string& name : NamesIn(folder_.Path(""))) {
    EXPECT_FALSE(name.starts_with(".notes.vev.")) << name;
  }
  // The first add, which ran without a limit, already kept a backup, so this folder exists and can
  // be listed.
  for (const std::string& name : NamesIn(folder_.Path(".veltrax-backups"))) {
    EXPECT_FALSE(name.starts_with(".")) << "a backup's temporary file: " << name;
  }
}

TEST_F(BookSafety, NewKilledLeavesNoBookSoASecondNewWorks) {
  // One byte is less than the header line, so new cannot finish writing the book.
  const VevRun killed = Run({"new", Book()}, 1);
  EXPECT_NE(killed.status, 0);
  EXPECT_FALSE(fs::exists(Book()));
  // The folder must be wholly empty: a leftover under a temporary name counts as well as the
  // book's own.
  EXPECT_EQ(NamesIn(folder_.Path("")).size(), 0u);
  const VevRun again = Run({"new", Book()});
  EXPECT_EQ(again.status, 0) << again.err;
}

TEST_F(BookSafety, ExportNeverReplacesABookNorAnyFileWithoutForce) {
  ASSERT_EQ(Run({"new", Book()}).status, 0);
  folder_.Write("a.txt", "record text");
  ASSERT_EQ(Run({"add", Book(), folder_.Path("a.txt")}).status, 0);
  const std::string book = folder_.Read("notes.vev");
  // A byte-for-byte copy without the .vev ending can be recognised as a book by its contents
  // alone, while new.vev below does not exist and can be refused by its name alone.
  fs::copy_file(Book(), folder_.Path("book-without-extension"));

  for (const std::string& target :
       {Book(), folder_.Path("book-without-extension"), folder_.Path("new.vev")}) {
    const VevRun run = Run({"export", Book(), "1", target, "--force"});
    EXPECT_EQ(run.status, 1) << target;
    EXPECT_NE(run.err.find("will not replace"), std::string::npos) << run.err;
  }
  EXPECT_EQ(folder_.Read("notes.vev"), book);
  EXPECT_FALSE(fs::exists(folder_.Path("new.vev")));

  folder_.Write("out.txt", "keep me");
  EXPECT_EQ(Run({"export", Book(), "1", folder_.Path("out.txt")}).status, 1);
  EXPECT_EQ(folder_.Read("out.txt"), "keep me");
  EXPECT_EQ(Run({"export", Book(), "1", folder_.Path("out.txt"), "--force"}).status, 0);
  EXPECT_EQ(folder_.Read("out.txt"), "record text\n");
}

TEST_F(BookSafety, AddImportsRegularFilesOnly) {
  ASSERT_EQ(Run({"new", Book()}).status, 0);
  // A FIFO opened for reading normally blocks until a writer comes, and /dev/zero never ends, so
  // an add that did not first check the kind of file would hang here. The folder itself is the
  // third source.
  const std::string fifo = folder_.Path("pipe.txt");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  for (const std::string& source : {std::string("/dev/zero"), fifo, folder_.Path("")}) {
    const VevRun run = Run({"add", Book(), source});
    EXPECT_EQ(run.status, 1) << source;
    EXPECT_NE(run.err.find("could not read"), std::string::npos) << run.err;
  }
  EXPECT_EQ(RecordCount(), 0);
}

TEST_F(BookSafety, AddReadsEachFileInTheEncodingItMostPlausiblyHas) {
  ASSERT_EQ(Run({"new", Book()}).status, 0);
  folder_.Write("gbk.txt", text::BytesFromUtf8("状态"));  // also valid UTF-8
  folder_.Write("utf8.txt", "状态");
  ASSERT_EQ(Run({"add", Book(), folder_.Path("gbk.txt"), folder_.Path("utf8.txt")}).status, 0);
  // The same bytes forced to UTF-8 must give other characters as record 3, since the choice goes
  // before the guess that made record 1 come out right.
  ASSERT_EQ(Run({"add", Book(), folder_.Path("gbk.txt"), "--from", "utf8"}).status, 0);
  // In UTF-8 these two characters take six bytes, which GBK can pair up into three characters;
  // hence --from=gbk accepts the file and record 4 differs from 中文.
  folder_.Write("utf8-even.txt", "中文");  // also GBK, of other characters
  ASSERT_EQ(Run({"add", Book(), folder_.Path("utf8-even.txt"), "--from=gbk"}).status, 0);
  EXPECT_EQ(Run({"cat", Book(), "1"}).out, "状态\r\n");
  EXPECT_EQ(Run({"cat", Book(), "2"}).out, "状态\r\n");
  EXPECT_NE(Run({"cat", Book(), "3"}).out, "状态\r\n") << "the user's choice holds";
  EXPECT_NE(Run({"cat", Book(), "4"}).out, "中文\r\n");
  EXPECT_EQ(Run({"add", Book(), folder_.Path("gbk.txt"), "--from", "latin1"}).status, 2);
}

// Each file that is not plain ASCII is named on standard error with the encoding read; a file
// that no encoding reads whole is refused and leaves the book as it was.
TEST_F(BookSafety, AddSaysHowEachFileWasReadAndRefusesWhatItCannotKeep) {
  ASSERT_EQ(Run({"new", Book()}).status, 0);
  folder_.Write("trad.txt", text::BytesFromUtf8("訊號"));           // also valid UTF-8
  // The last byte is written \x65, not e: a hex escape takes in every hex digit that follows, so
  // \x87e would be one escape.
  folder_.Write("wide.txt", std::string("\xFF\xFE-N\x87\x65", 6));  // UTF-16LE 中文
  folder_.Write("big5.txt", "\xC1\x63\xC5\xE9");                    // BIG5 繁體
  folder_.Write("plain.txt", "plain");
  const VevRun added = Run({"add", Book(), folder_.Path("trad.txt"), folder_.Path("wide.txt"),
                            folder_.Path("plain.txt")});
  ASSERT_EQ(added.status, 0) << added.err;
  // Compared whole: the lines follow the order of the arguments, and plain.txt, being ASCII, gets
  // none.
  EXPECT_EQ(added.err, folder_.Path("trad.txt") + ": imported as GBK\n" + folder_.Path("wide.txt") +
                           ": imported as UTF-16LE\n");
  const VevRun big5 = Run({"add", Book(), folder_.Path("big5.txt"), "--from", "big5", "--quiet"});
  ASSERT_EQ(big5.status, 0) << big5.err;
  EXPECT_EQ(big5.err, "");
  EXPECT_EQ(Run({"cat", Book(), "1"}).out, "訊號\r\n");
  EXPECT_EQ(Run({"cat", Book(), "2"}).out, "中文\r\n");
  EXPECT_EQ(Run({"cat", Book(), "4"}).out, "繁體\r\n");

  // The length is given because a string built from the literal alone would end at the NUL.
  folder_.Write("nul.txt", std::string("ab\0cd", 5));
  folder_.Write("gbk.txt", text::BytesFromUtf8("中文"));
  struct Refusal {
    std::vector<std::string> args;
    std::string message;
  };
  // plain.txt stands before the bad file in the first case, so the final count of 4 also shows
  // that nothing is saved from a refused add.
  const Refusal refusals[] = {
      {{"add", Book(), folder_.Path("plain.txt"), folder_.Path("nul.txt")},
       folder_.Path("nul.txt") + " holds NUL bytes; it is not a text file"},
      {{"add", Book(), folder_.Path("gbk.txt"), "--from", "utf8"},
       folder_.Path("gbk.txt") + " is not valid UTF-8 text"},
      {{"add", Book(), folder_.Path("trad.txt"), "--from", "big5"},
       folder_.Path("trad.txt") + " is not valid BIG5 text"},
  };
  for (const Refusal& refusal : refusals) {
    const VevRun run = Run(refusal.args);
    EXPECT_EQ(run.status, 1) << refusal.message;
    EXPECT_NE(run.err.find(refusal.message), std::string::npos) << run.err;
  }
  EXPECT_EQ(RecordCount(), 4);
}

// BIG5 and UTF-16 without a byte-order mark are guessed; a file as plausible in another
// encoding is imported all the same, and the line on standard error names the other one, even
// with --quiet.
TEST_F(BookSafety, AddGuessesBig5AndUtf16AndSaysWhenTheGuessIsInDoubt) {
  ASSERT_EQ(Run({"new", Book()}).status, 0);
  folder_.Write("big5.txt", "\xBB\xA1\xA9\xFA\xA4\x46\xB8\xCC\xAD\xB1");  // 說明了裡面
  // Eight bytes, four UTF-16 units: 2D 4E, 87 65, 0D 00, 0A 00. The file already ends in a line
  // break, so the import adds no second one.
  folder_.Write("le.txt", std::string("-N\x87\x65\r\0\n\0", 8));          // 中文 CR LF
  folder_.Write("one.txt", "\xBC\xC6");                                   // GBK 计, BIG5 數
  const VevRun added = Run({"add", Book(), folder_.Path("big5.txt"), folder_.Path("le.txt")});
  ASSERT_EQ(added.status, 0) << added.err;
  EXPECT_EQ(added.err, folder_.Path("big5.txt") + ": imported as BIG5\n" + folder_.Path("le.txt") +
                           ": imported as UTF-16LE\n");
  EXPECT_EQ(Run({"cat", Book(), "1"}).out, "說明了裡面\r\n");
  EXPECT_EQ(Run({"cat", Book(), "2"}).out, "中文\r\n");

  const VevRun doubtful = Run({"add", Book(), folder_.Path("one.txt"), "--quiet"});
  ASSERT_EQ(doubtful.status, 0) << doubtful.err;
  EXPECT_EQ(doubtful.err,
            folder_.Path("one.txt") +
                ": imported as GBK, though it may be BIG5 (--from big5 reads it so)\n");
  EXPECT_EQ(Run({"cat", Book(), "3"}).out, "计\r\n");

  folder_.Write("be.txt", std::string("N-e\x87", 4));  // 中文
  for (const char* from : {"utf16be", "utf-16be"}) {
    ASSERT_EQ(Run({"add", Book(), folder_.Path("be.txt"), "--from", from}).status, 0) << from;
  }
  // Read little-endian, the bytes 4E 2D become U+2D4E instead of U+4E2D; the add still succeeds,
  // with the other text that the option asks for.
  ASSERT_EQ(Run({"add", Book(), folder_.Path("be.txt"), "--from", "utf16le"}).status, 0);
  EXPECT_EQ(Run({"cat", Book(), "4"}).out, "中文\r\n");
  EXPECT_NE(Run({"cat", Book(), "6"}).out, "中文\r\n") << "the user's choice holds";
}

// Code page 936 writes the euro sign as a lone 0x80, which is kept as €; any other byte that
// begins no GBK character refuses the file, naming where it lies, guessed or chosen.
TEST_F(BookSafety, AddKeepsCodePage936TextAndRefusesBytesGbkLacks) {
  ASSERT_EQ(Run({"new", Book()}).status, 0);
  folder_.Write("price.txt", "\xBC\xDB\xB8\xF1\x80\x35\n");  // 价格€5
  ASSERT_EQ(Run({"add", Book(), folder_.Path("price.txt")}).status, 0);
  EXPECT_EQ(Run({"cat", Book(), "1"}).out, "价格€5\r\n");
  EXPECT_EQ(Run({"grep", "€", Book()}).status, 0);

  // D6 begins a two-byte character but the file ends there; FF begins none. Both follow two
  // characters of two bytes, so the offset, counted from 0, is 4.
  folder_.Write("cut.txt", text::BytesFromUtf8("中文") + "\xD6");
  folder_.Write("ff.txt", text::BytesFromUtf8("中文") + "\xFF");
  for (const std::string& from : {"auto", "gbk"}) {
    for (const char* name : {"cut.txt", "ff.txt"}) {
      const VevRun run = Run({"add", Book(), folder_.Path(name), "--from", from});
      EXPECT_EQ(run.status, 1) << name;
      EXPECT_NE(run.err.find(folder_.Path(name) + " is not valid GBK text (byte offset 4 "),
                std::string::npos)
          << run.err;
    }
  }
  EXPECT_EQ(RecordCount(), 1);
}

TEST_F(BookSafety, BackupsListsTheKeptVersionsNewestFirst) {
  ASSERT_EQ(Run({"new", Book()}).status, 0);
  folder_.Write("a.txt", "a");
  ASSERT_EQ(Run({"add", Book(), folder_.Path("a.txt")}).status, 0);
  ASSERT_EQ(Run({"add", Book(), folder_.Path("a.txt")}).status, 0);
  // backups takes no password, so RunVev is called without Run's --password-stdin.
  const VevRun run = RunVev({"backups", Book()});
  ASSERT_EQ(run.status, 0) << run.err;
  std::vector<std::string> lines;
  for (std::size_t start = 0, end; (end = run.out.find('\n', start)) != std::string::npos;
       start = end + 1) {
    lines.push_back(run.out.substr(start, end - start));
  }
  ASSERT_EQ(lines.size(), 2u) << run.out;
  // Each add keeps the book as it was before: the second add kept one record, the first an empty
  // book. new had nothing to keep, so three saves leave two backups.
  const std::string expected_records[] = {"1\ta\n", ""};  // newest first
  for (std::size_t i = 0; i < lines.size(); ++i) {
    EXPECT_TRUE(lines[i].starts_with("notes.")) << lines[i];
    const std::string name = lines[i].substr(0, lines[i].find('\t'));
    const VevRun list =
        RunVev({"list", folder_.Path(".veltrax-backups/" + name), "--password-stdin"}, kPassword);
    EXPECT_EQ(list.out, expected_records[i]) << name;
  }
}

}  // namespace
}  // namespace vev::cli::testing
