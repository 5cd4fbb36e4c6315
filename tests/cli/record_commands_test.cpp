// vev rm, mv, set, put and add from standard input, on a classic and a strong book: the records
// the file holds afterwards, and refusals that change nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/run_vev.h"

namespace vev::cli::testing {
namespace {

// Each test runs twice, with GetParam() false for a classic book and true for a strong one, and
// starts from the same three records. Expectations must therefore hold for both kinds.
class RecordCommands : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    if (GetParam()) {
      ASSERT_TRUE(MakeQuickStrongBook(Book(), "pw"));
    } else {
      ASSERT_EQ(Run({"new", Book()}).status, 0);
    }
    for (const char* name : {"一", "二", "三"}) {
      // The "-" makes add read the record's text from standard input. The loop order fixes the
      // numbers the tests rely on: 一 is 1, 二 is 2, 三 is 3.
      VevRun run = Run({"add", Book(), "-", "--title", name}, std::string(name) + "的内容\n");
      ASSERT_EQ(run.status, 0) << run.err;
    }
  }

  std::string Book() const { return folder_.Path("b.vev"); }

  // The password comes from a command, so standard input is free for text.
  VevRun Run(std::vector<std::string> args, std::string input = {}) {
    args.push_back("--password-command");
    args.push_back("echo pw");
    return RunVev(args, std::move(input));
  }
  std::string List() { return Run({"list", Book()}).out; }
  std::string Cat(const std::string& n) { return Run({"cat", Book(), n}).out; }

  TempFolder folder_;
};

TEST_P(RecordCommands, AddFromStandardInputTakesTheTitleGiven) {
  EXPECT_EQ(List(), "1\t一\n2\t二\n3\t三\n");
  // The text went in with a bare "\n" and comes out of cat with "\r\n".
  EXPECT_EQ(Cat("2"), "二的内容\r\n");
  VevRun no_title = Run({"add", Book(), "-"}, "text");
  EXPECT_EQ(no_title.status, 1);
  EXPECT_NE(no_title.err.find("needs a --title"), std::string::npos) << no_title.err;
  // The password and then the text, both on standard input.
  VevRun both = RunVev({"add", Book(), "-", "--title", "四", "--password-stdin"}, "pw\n四\n");
  ASSERT_EQ(both.status, 0) << both.err;
  EXPECT_EQ(Cat("4"), "四\r\n");
}

TEST_P(RecordCommands, RmMvSetAndPutChangeTheRecordsInPlace) {
  // The second number is the place the record ends up at. Moving 3 to 1 turns 一二三 into 三一二; moving
  // 1 to 3 then takes 三 out and puts it last, which restores the order.
  ASSERT_EQ(Run({"mv", Book(), "3", "1"}).status, 0);
  EXPECT_EQ(List(), "1\t三\n2\t一\n3\t二\n");
  ASSERT_EQ(Run({"mv", Book(), "1", "3"}).status, 0);
  EXPECT_EQ(List(), "1\t一\n2\t二\n3\t三\n");
  EXPECT_EQ(Cat("3"), "三的内容\r\n");

  ASSERT_EQ(Run({"set", Book(), "2", "--title", "乙", "--info", "信息", "--wrap", "on"}).status, 0);
  EXPECT_EQ(Run({"list", Book(), "--json"}).out,
            "{\"book\":\"" + Book() + "\",\"record\":1,\"title\":\"一\",\"info\":\"\"}\n" +
                "{\"book\":\"" + Book() + "\",\"record\":2,\"title\":\"乙\",\"info\":\"信息\"}\n" +
                "{\"book\":\"" + Book() + "\",\"record\":3,\"title\":\"三\",\"info\":\"\"}\n");
  // The JSON listing has no wrap field, so the setting is looked for in the file itself, where the
  // tag is readable in both kinds of book.
  EXPECT_NE(folder_.Read("b.vev").find("<WRAP>ON<"), std::string::npos);

  // Input is two lines of GBK with no final line ending; cat gives them back as UTF-8, with "\r\n"
  // after each line.
  VevRun put = Run({"put", Book(), "2", "-", "--from", "gbk"}, "\xD0\xC2\n\xCE\xC4\xB1\xBE");
  ASSERT_EQ(put.status, 0) << put.err;
  EXPECT_EQ(Cat("2"), "新\r\n文本\r\n");
  folder_.Write("new.txt", "from a file");
  ASSERT_EQ(Run({"put", Book(), "1", folder_.Path("new.txt")}).status, 0);
  EXPECT_EQ(Cat("1"), "from a file\r\n");

  // The numbers all refer to the list as it was before the command, and a repeated number counts
  // once. Removing one by one would leave a single record by the time the second 3 was reached.
  // Record 2 survives and becomes number 1.
  ASSERT_EQ(Run({"rm", Book(), "3", "1", "3"}).status, 0);
  EXPECT_EQ(List(), "1\t乙\n");
  EXPECT_EQ(Cat("1"), "新\r\n文本\r\n");
  // Every save kept the version it replaced.
  EXPECT_NE(RunVev({"backups", Book()}).out, "");
}

TEST_P(RecordCommands, ARecordNumberOutOfRangeChangesNothing) {
  const std::string before = folder_.Read("b.vev");
  folder_.Write("new.txt", "text");
  // With three records, 4 is the first number past the end and 0 the first below the start. Rows
  // such as rm 1 4 put a valid number first, so a command that acted before checking all its
  // numbers would change the file. The failure messages read args[2], so a new row needs at least
  // three entries.
  const std::vector<std::vector<std::string>> refused = {
      {"rm", Book(), "1", "4"},
      {"rm", Book(), "0"},
      {"rm", Book(), "2", "x"},
      {"mv", Book(), "1", "4"},
      {"mv", Book(), "4", "1"},
      {"set", Book(), "4", "--title", "t"},
      {"set", Book(), "1", "--wrap", "maybe"},
      {"set", Book(), "1", "--title", "two\nlines"},
      {"put", Book(), "4", folder_.Path("new.txt")},
      {"put", Book(), "1", folder_.Path("missing.txt")},
      {"edit", Book(), "4"},
  };
  for (const std::vector<std::string>& args : refused) {
    VevRun run = Run(args);
    EXPECT_EQ(run.status, 1) << args[0] << " " << args[2] << ": " << run.err;
    EXPECT_NE(run.err, "") << args[0];
    EXPECT_EQ(folder_.Read("b.vev"), before) << args[0] << " " << args[2];
  }
  // The explicit length 3 keeps the NUL byte and the "b"; built from the literal alone, the string
  // would end after "a" and the text would be accepted.
  EXPECT_EQ(Run({"put", Book(), "1", "-"}, std::string("a\0b", 3)).status, 1);
  // A set that names nothing to change is refused too.
  EXPECT_EQ(Run({"set", Book(), "1"}).status, 1);
  EXPECT_EQ(folder_.Read("b.vev"), before);
}

INSTANTIATE_TEST_SUITE_P(ClassicAndStrong, RecordCommands, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Strong" : "Classic"; });

}  // namespace
}  // namespace vev::cli::testing
