// What vev prints from a book cannot drive whatever reads it, piped or not; --raw passes it as
// stored, and grep -Z ends each book name with a NUL.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "cli/run_vev.h"
#include "cli/terminal_escape.h"
#include "text/gb_codec.h"

namespace vev::cli::testing {
namespace {

const std::string kPassword = "pw\n";
// ESC, an OSC that retitles the window ended by BEL, a UTF-8 C1 CSI, DEL.
const std::string kHostile =
    "a\x1b[2J\x1b]0;owned\x07"
    "b\xc2\x9b"
    "31mc\x7f";
const std::string kEscaped = "a\\x1B[2J\\x1B]0;owned\\x07b\\u009B31mc\\x7F";

class ExactOutput : public ::testing::Test {
 protected:
  VevRun Run(std::vector<std::string> args) {
    args.push_back("--password-stdin");
    return RunVev(args, kPassword);
  }
  std::string MakeBook(const std::string& name, const std::string& file_text,
                       const std::string& from = "utf8") {
    const std::string book = folder_.Path(name);
    EXPECT_EQ(Run({"new", book}).status, 0);
    folder_.Write("t.txt", file_text);
    const VevRun added = Run({"add", book, folder_.Path("t.txt"), "--from", from});
    EXPECT_EQ(added.status, 0) << added.err;
    return book;
  }

  TempFolder folder_;
};

TEST_F(ExactOutput, ControlCharactersAreEscapedInEveryOutputUnlessRaw) {
  const std::string book = MakeBook("b.vev", kHostile + "\r\nline two\tend\n");
  struct Case {
    std::vector<std::string> args;
    std::string out;
  } cases[] = {
      {{"cat", book, "1"}, kEscaped + "\r\nline two\tend\r\n"},
      {{"cat", book, "1", "--raw"}, kHostile + "\r\nline two\tend\r\n"},
      {{"grep", "owned", book}, book + ":1:1:" + kEscaped + "\n"},
      {{"grep", "owned", book, "--raw"}, book + ":1:1:" + kHostile + "\n"},
      {{"list", book}, "1\tt\n"},
  };
  for (const Case& c : cases) {
    const VevRun run = Run(c.args);
    EXPECT_EQ(run.status, 0) << c.args[0] << run.err;
    EXPECT_EQ(run.out, c.out) << c.args[0] << " " << c.args.back();
  }
}

TEST_F(ExactOutput, ALoneC1ByteIsEscapedInGbkOutput) {
  // 0x9B alone is CSI to a terminal that reads 8-bit controls; after 0x81 it is part of a
  // character and stays. No import keeps a byte that begins no GBK character, but an editor
  // writing GBK may leave one.
  const std::string book = MakeBook("b.vev", "old");
  folder_.Write("editor.sh", "printf 'x\\233\\062J\\201\\233y' > \"$1\"\n");
  const std::string runtime = folder_.Path("run");
  ASSERT_EQ(::mkdir(runtime.c_str(), 0700), 0);
  VevOptions options;
  options.input = kPassword;
  options.env = {"VISUAL", "EDITOR=sh " + folder_.Path("editor.sh"), "XDG_RUNTIME_DIR=" + runtime};
  const VevRun edited =
      RunVev({"edit", book, "1", "--encoding", "gbk", "--password-stdin"}, options);
  ASSERT_EQ(edited.status, 0) << edited.err;
  VevRun run = Run({"cat", book, "1", "--encoding", "gbk"});
  EXPECT_EQ(run.out, "x\\x9B2J\x81\x9by\r\n");
  run = Run({"cat", book, "1", "--encoding", "gbk", "--raw"});
  EXPECT_EQ(run.out, "x\x9b\x32J\x81\x9by\r\n");
}

TEST_F(ExactOutput, ALargeRecordIsEscapedAcrossThePiecesItIsPrintedIn) {
  std::string text;
  for (int i = 0; text.size() < (3u << 20); ++i) {
    text += "汉字 " + std::to_string(i) + (i % 7 == 0 ? "\x1b[1m\r\n" : "\r\n");
  }
  const std::string book = MakeBook("b.vev", text);
  const VevRun run = Run({"cat", book, "1"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(run.out == EscapeControls(text, true)) << "the escaped text differs";
}

TEST_F(ExactOutput, BookNamesAreEscapedAndEndInNulWithNull) {
  const std::string book = MakeBook("a\nb:\x1b[2J.vev", "hit\n");
  const std::string shown = folder_.Path("a\\x0Ab:\\x1B[2J.vev");
  VevRun run = Run({"grep", "hit", book});
  EXPECT_EQ(run.out, shown + ":1:1:hit\n");
  for (const char* null : {"-Z", "--null"}) {
    run = Run({"grep", null, "hit", book});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, shown + std::string(1, '\0') + "1:1:hit\n") << null;
  }
  run = Run({"grep", "hit", book, folder_.Path("gone\x1b]0;x\x07.vev")});
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.err.find("gone\\x1B]0;x\\x07.vev"), std::string::npos) << run.err;
}

TEST(TerminalEscape, ControlCharactersBecomeVisible) {
  struct Case {
    std::string in;
    bool utf8;
    std::string out;
  } cases[] = {
      {"a\x1b]0;title\x07z", true, "a\\x1B]0;title\\x07z"},
      {"line\r\nnext\tcol\rover", true, "line\r\nnext\tcol\\rover"},
      {"\xc2\x9b"
       "2J",
       true, "\\u009B2J"},
      {"\x9b"
       "2J\xe2\x9b\x84",
       true, "\\x9B2J\xe2\x9b\x84"},  // a stray byte, then a character holding 0x9B
      {"\x81\x9b\x7f", false, "\x81\x9b\\x7F"},
      {"\x9b\x32J\x81\x30\x81\x30", false, "\\x9B2J\x81\x30\x81\x30"},
      {"中文", true, "中文"},
      // Three-byte forms that are not characters: overlong, a surrogate, cut short at the end.
      {"\xe0\x9f\xbf\xe0\xa0\x80", true, "\\xE0\\x9F\\xBF\xe0\xa0\x80"},
      {"\xed\xa0\x80\xed\x9f\xbf", true, "\\xED\\xA0\\x80\xed\x9f\xbf"},
      {"\xef\xbf\xbf\xe4\xb8", true, "\xef\xbf\xbf\\xE4\\xB8"},
  };
  for (const Case& c : cases) EXPECT_EQ(EscapeControls(c.in, c.utf8), c.out) << c.in;
  EXPECT_EQ(EscapeName("a\nb\tc\r\n"), "a\\x0Ab\\x09c\\r\\x0A");
}

}  // namespace
}  // namespace vev::cli::testing
