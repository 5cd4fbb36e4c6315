// vev with strong books: creating, upgrading, passwords, and what it shows on a terminal.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/run_vev.h"

namespace vev::cli::testing {
namespace {

const std::string kPassword = "pw";

// The fixture makes no book; each test creates Book() itself, as the kind it needs.
class StrongCommands : public ::testing::Test {
 protected:
  std::string Book() const { return folder_.Path("notes.vev"); }

  // passwords is the whole standard input, one password per line, so a command that asks for two
  // needs two lines.
  VevRun Run(std::vector<std::string> args, const std::string& passwords = kPassword + "\n") {
    args.push_back("--password-stdin");
    return RunVev(args, passwords);
  }

  TempFolder folder_;
};

TEST_F(StrongCommands, NewStrongBookTakesRecordsAndSaysItsKind) {
  ASSERT_EQ(Run({"new", "--strong", Book()}).status, 0);
  // The cipher's name is readable in the raw file, without the password.
  EXPECT_NE(folder_.Read("notes.vev").find("<ENCALGO>XCHACHA20POLY1305<"), std::string::npos);
  folder_.Write("a.txt", "秘密\n");
  ASSERT_EQ(Run({"add", Book(), folder_.Path("a.txt")}).status, 0);
  EXPECT_EQ(Run({"cat", Book(), "1"}).out, "秘密\r\n");
  // A wrong password gives status 2, yet the kind is still printed, since telling it does not
  // depend on opening the book.
  VevRun info = Run({"info", Book()}, "wrong\n");
  EXPECT_EQ(info.status, 2);
  EXPECT_NE(info.out.find("kind: strong"), std::string::npos) << info.out;
}

TEST_F(StrongCommands, UpgradeKeepsTheRecordsAndTheClassicFile) {
  ASSERT_EQ(Run({"new", Book()}).status, 0);
  folder_.Write("a.txt", "one\n");
  folder_.Write("b.txt", "two\n");
  ASSERT_EQ(Run({"add", Book(), folder_.Path("a.txt"), folder_.Path("b.txt")}).status, 0);
  // Taken just before the upgrade, so the .classic file can be compared with it byte for byte.
  const std::string classic = folder_.Read("notes.vev");

  VevRun run = Run({"upgrade", Book()});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(folder_.Read("notes.vev.classic"), classic);
  EXPECT_EQ(Run({"list", Book()}).out, "1\ta\n2\tb\n");
  EXPECT_EQ(Run({"upgrade", Book()}).status, 1) << "already strong";
}

TEST_F(StrongCommands, AnEmptyNewPasswordIsWarnedAboutAndALongOneRefused) {
  ASSERT_EQ(Run({"new", Book()}).status, 0);
  // The first line is the current password and the empty second line the new one. It is accepted
  // with a warning, and the next list opens the book with an empty line.
  VevRun empty = Run({"passwd", Book()}, kPassword + "\n\n");
  EXPECT_EQ(empty.status, 0) << empty.err;
  EXPECT_NE(empty.err.find("protected by nothing"), std::string::npos) << empty.err;
  EXPECT_EQ(Run({"list", Book()}, "\n").status, 0);

  // 1025 is one byte over the limit. Status 1, not the 2 of a wrong password, shows that the
  // length itself is refused.
  VevRun long_one = Run({"list", Book()}, std::string(1025, 'x') + "\n");
  EXPECT_EQ(long_one.status, 1);
  EXPECT_NE(long_one.err.find("longer than 1024 bytes"), std::string::npos) << long_one.err;
}

}  // namespace
}  // namespace vev::cli::testing
