/*
 * Drives vev's book commands end to end and compares the exit status, both output streams and the
 * bytes left on disk. The fixture keeps one book in a temporary folder, Run feeds the passwords on
 * standard input, and MakeBookWithTwoRecords sets up the book that tests then list, print, export
 * or re-key. Several failure tests read the book before the command and compare it afterwards, to
 * show that nothing was saved. Status 1 stands for a command that could not be carried out, 2 for
 * a wrong password or a bad command line.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/run_vev.h"
#include "crypto/fast_hash.h"
#include "format/book_layout.h"
#include "text/gb_codec.h"

namespace vev::cli::testing {
namespace {

// Held without a line break because the key is derived from the bare text; Run adds the line break
// that ends it on standard input.
const std::string kPassword = "open sesame";
// Importing a file turns every line break into CR LF and ends the text with one.
const std::string kNoteUtf8 = "中文\r\n第二行\r\n";

class BookCommands : public ::testing::Test {
 protected:
  std::string Book() const { return folder_.Path("notes.vev"); }

  // Runs a book command with the password (or passwords) on standard input.
  VevRun Run(std::vector<std::string> args, const std::string& passwords = kPassword + "\n",
             long file_size_limit = -1) {
    args.push_back("--password-stdin");
    return RunVev(args, VevOptions{.input = passwords, .file_size_limit = file_size_limit});
  }

  // A book with two records: a UTF-8 Chinese note and an ASCII one.
  void MakeBookWithTwoRecords() {
    ASSERT_EQ(Run({"new", Book()}).status, 0);
    folder_.Write("笔记.txt", "中文\n第二行");
    // The spaces around the name are there to be trimmed: list shows this record's title as plain.
    folder_.Write(" plain .txt", "ascii text");
    VevRun run = Run({"add", Book(), folder_.Path("笔记.txt"), folder_.Path(" plain .txt")});
    ASSERT_EQ(run.status, 0) << run.err;
  }

  TempFolder folder_;
};

TEST_F(BookCommands, NewWritesExactlyTheHeaderLine) {
  VevRun run = Run({"new", Book()});
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string keyhash = crypto::FastHash16Hex(crypto::DeriveBookKey(kPassword));
  EXPECT_EQ(folder_.Read("notes.vev"), format::NewBookHeader(keyhash) + "\r\n");

  VevRun list = Run({"list", Book()});
  EXPECT_EQ(list.status, 0) << list.err;
  EXPECT_EQ(list.out, "");
}

TEST_F(BookCommands, NewRefusesAnExistingFile) {
  folder_.Write("notes.vev", "keep me");
  VevRun run = Run({"new", Book()});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("already exists"), std::string::npos) << run.err;
  EXPECT_EQ(folder_.Read("notes.vev"), "keep me");
}

TEST_F(BookCommands, InfoShowsFieldsCountAndVerification) {
  MakeBookWithTwoRecords();
  const std::string keyhash = crypto::FastHash16Hex(crypto::DeriveBookKey(kPassword));
  VevRun run = Run({"info", Book()});
  EXPECT_EQ(run.status, 0) << run.err;
  for (const std::string& part :
       {std::string("  FILETYPE: VEV\n"), std::string("  TITLE: \n"),
        std::string("  CAPMAXLEN: 128\n"), std::string("records: 2\n"),
        "stored fingerprint: " + keyhash + "\n", std::string("password: verifies\n")}) {
    EXPECT_NE(run.out.find(part), std::string::npos) << part << run.out;
  }

  VevRun wrong = Run({"info", Book()}, "not it\n");
  // The fields and the record count do not depend on the password, so info prints them even here;
  // the failure shows in the status and on standard error.
  EXPECT_EQ(wrong.status, 2);
  EXPECT_NE(wrong.out.find("password: does not verify\n"), std::string::npos) << wrong.out;
  EXPECT_NE(wrong.out.find("records: 2\n"), std::string::npos) << wrong.out;
  EXPECT_NE(wrong.err.find("wrong password"), std::string::npos) << wrong.err;
}

// A large record is printed piece by piece; characters of two and four bytes that cross the
// pieces' edges come out whole.
TEST_F(BookCommands, CatPrintsALargeRecordWhole) {
  ASSERT_EQ(Run({"new", Book()}).status, 0);
  // One letter, then groups of 11 bytes in UTF-8 (3+4+3+1) that become 9 in the GB form (2+4+2+1).
  // Both are odd, so characters keep shifting against pieces whose size is a power of two. The
  // loop stops at 900010 bytes.
  std::string utf8 = "a";
  while (utf8.size() < 900'000) utf8 += "中𠀀文b";
  folder_.Write("large.txt", utf8);
  ASSERT_EQ(Run({"add", Book(), folder_.Path("large.txt")}).status, 0);
  VevRun cat = Run({"cat", Book(), "1"});
  EXPECT_EQ(cat.status, 0) << cat.err;
  // Compared inside EXPECT_TRUE so that a failure prints a length instead of two texts of 900 KB.
  EXPECT_TRUE(cat.out == utf8 + "\r\n") << cat.out.size();
  VevRun raw = Run({"cat", Book(), "1", "--encoding", "gbk"});
  EXPECT_TRUE(raw.out == text::BytesFromUtf8(utf8 + "\r\n")) << raw.out.size();
}

TEST_F(BookCommands, AddedFilesAreListedAndReadBack) {
  MakeBookWithTwoRecords();
  VevRun list = Run({"list", Book()});
  EXPECT_EQ(list.status, 0) << list.err;
  EXPECT_EQ(list.out, "1\t笔记\n2\tplain\n");

  VevRun gbk_list = Run({"list", Book(), "--encoding", "gbk"});
  EXPECT_EQ(gbk_list.out, "1\t" + text::BytesFromUtf8("笔记") + "\n2\tplain\n");

  VevRun cat = Run({"cat", Book(), "1"});
  EXPECT_EQ(cat.status, 0) << cat.err;
  EXPECT_EQ(cat.out, kNoteUtf8);

  VevRun raw = Run({"cat", Book(), "1", "--encoding", "gbk"});
  EXPECT_EQ(raw.out, text::BytesFromUtf8(kNoteUtf8));

  VevRun exported = Run({"export", Book(), "2", folder_.Path("out.txt")});
  EXPECT_EQ(exported.status, 0) << exported.err;
  // The UTF-8 export ends its line with LF, though cat shows CR LF; the GBK export below keeps CR
  // LF.
  EXPECT_EQ(folder_.Read("out.txt"), "ascii text\n");

  Run({"export", Book(), "1", folder_.Path("out.txt"), "--force", "--encoding", "gbk"});
  EXPECT_EQ(folder_.Read("out.txt"), text::BytesFromUtf8(kNoteUtf8));
}

TEST_F(BookCommands, BadRecordNumbersFail) {
  MakeBookWithTwoRecords();
  // The book holds records 1 and 2, so 0 and 3 lie just outside the range; the rest are not plain
  // digits.
  for (const char* number : {"0", "3", "x", "-1", "+1", "1x", ""}) {
    const int status = number == std::string("-1") ? 2 : 1;  // -1 reads as an unknown option
    VevRun cat = Run({"cat", Book(), number});
    EXPECT_EQ(cat.status, status) << number;
    EXPECT_EQ(cat.out, "") << number;
    VevRun exported = Run({"export", Book(), number, folder_.Path("out.txt")});
    EXPECT_EQ(exported.status, status) << number;
  }
  // Read answers "<missing>" for a file that is not there, so a refused export must not create
  // even an empty one.
  EXPECT_EQ(folder_.Read("out.txt"), "<missing>");
}

TEST_F(BookCommands, WrongPasswordIsStatusTwoAndChangesNothing) {
  MakeBookWithTwoRecords();
  const std::string before = folder_.Read("notes.vev");
  folder_.Write("more.txt", "more");
  const std::vector<std::vector<std::string>> commands = {
      {"list", Book()},
      {"cat", Book(), "1"},
      {"add", Book(), folder_.Path("more.txt")},
      {"export", Book(), "1", folder_.Path("out.txt")},
      {"passwd", Book()},
  };
  for (const auto& command : commands) {
    // passwd also wants a new password; the second line supplies it, so its failure can only come
    // from the wrong first one.
    VevRun run = Run(command, "not it\nnew one\n");
    EXPECT_EQ(run.status, 2) << command[0];
    EXPECT_EQ(run.out, "") << command[0];
    EXPECT_NE(run.err.find("wrong password"), std::string::npos) << command[0] << run.err;
  }
  EXPECT_EQ(folder_.Read("notes.vev"), before);
  EXPECT_EQ(folder_.Read("out.txt"), "<missing>");
}

TEST_F(BookCommands, MissingBookIsAnError) {
  for (const std::vector<std::string>& command : std::vector<std::vector<std::string>>{
           {"list", Book()}, {"info", Book()}, {"passwd", Book()}}) {
    VevRun run = Run(command, kPassword + "\nnew\n");
    EXPECT_EQ(run.status, 1) << command[0];
    EXPECT_NE(run.err.find(Book()), std::string::npos) << run.err;
  }
}

TEST_F(BookCommands, AddSavesNothingWhenAFileCannotBeRead) {
  MakeBookWithTwoRecords();
  const std::string before = folder_.Read("notes.vev");
  folder_.Write("good.txt", "good");
  // The readable file comes first: an add that saved file by file would have changed the book
  // before it reached the missing one.
  VevRun run = Run({"add", Book(), folder_.Path("good.txt"), folder_.Path("missing.txt")});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("missing.txt"), std::string::npos) << run.err;
  EXPECT_EQ(folder_.Read("notes.vev"), before);
}

TEST_F(BookCommands, FailedSaveLeavesTheBookAsItWas) {
  MakeBookWithTwoRecords();
  const std::string before = folder_.Read("notes.vev");
  folder_.Write("big.txt", std::string(64 * 1024, 'x'));
  // Written files may not grow beyond the book's present size, so the save must fail.
  VevRun run = Run({"add", Book(), folder_.Path("big.txt")}, kPassword + "\n",
                   static_cast<long>(before.size()));
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("could not write"), std::string::npos) << run.err;
  EXPECT_EQ(folder_.Read("notes.vev"), before);

  // Re-keying adds no record, so the new book might fit within the old size; a limit of 16 bytes
  // makes this save fail too.
  VevRun rekey = Run({"passwd", Book()}, kPassword + "\nnew one\n", 16);
  EXPECT_EQ(rekey.status, 1);
  EXPECT_EQ(folder_.Read("notes.vev"), before);
}

TEST_F(BookCommands, PasswdReKeysEveryRecord) {
  MakeBookWithTwoRecords();
  VevRun run = Run({"passwd", Book()}, kPassword + "\n新密码\n");
  ASSERT_EQ(run.status, 0) << run.err;

  const std::string fresh = "新密码\n";
  EXPECT_EQ(Run({"list", Book()}).status, 2);
  VevRun list = Run({"list", Book()}, fresh);
  EXPECT_EQ(list.status, 0) << list.err;
  EXPECT_EQ(list.out, "1\t笔记\n2\tplain\n");
  EXPECT_EQ(Run({"cat", Book(), "1"}, fresh).out, kNoteUtf8);

  // The key comes from the password's GBK bytes, not from the UTF-8 given on standard input; for
  // an ASCII password, as in the tests above, the two are the same.
  const std::string keyhash =
      crypto::FastHash16Hex(crypto::DeriveBookKey(text::BytesFromUtf8("新密码")));
  EXPECT_NE(folder_.Read("notes.vev").find("<KEYHASH>" + keyhash + "<"), std::string::npos);
}

TEST_F(BookCommands, PasswdNeedsTheNewPassword) {
  MakeBookWithTwoRecords();
  const std::string before = folder_.Read("notes.vev");
  // Only the current password is given. Status 1 sets this apart from a wrong password, which
  // gives 2, and the book must not be re-keyed to an empty password.
  VevRun run = Run({"passwd", Book()}, kPassword + "\n");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(folder_.Read("notes.vev"), before);
}

}  // namespace
}  // namespace vev::cli::testing
