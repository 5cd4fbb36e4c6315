// Passwords from a command (--password-command, VEV_PASSWORD_COMMAND) for every command that
// reads one: the first line the command prints, never the command line or a variable's value.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/run_vev.h"

namespace vev::cli::testing {
namespace {

VevOptions WithVariable(const std::string& command, std::string input = {}) {
  VevOptions options;
  options.env = {"VEV_PASSWORD_COMMAND=" + command};
  options.input = std::move(input);
  return options;
}

class PasswordCommand : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(RunVev({"new", Book(), "--password-stdin"}, "pw\n").status, 0);
    folder_.Write("a.txt", "first\n");
    ASSERT_EQ(RunVev({"add", Book(), folder_.Path("a.txt"), "--password-stdin"}, "pw\n").status, 0);
    // A keyring's answer: the password, then lines that are not part of it.
    folder_.Write("keyring.sh", "printf 'pw\\r\\nnot this\\n'\n");
  }

  std::string Book() const { return folder_.Path("b.vev"); }
  std::string Keyring() const { return "sh " + folder_.Path("keyring.sh"); }

  // Every command that reads a password, as it would run with nothing else on standard input
  // (upgrade aside: it makes every later opening cost a strong key).
  std::vector<std::vector<std::string>> Commands() const {
    return {{"fingerprint"},
            {"new", folder_.Path("new.vev")},
            {"info", Book()},
            {"list", Book()},
            {"cat", Book(), "1"},
            {"add", Book(), folder_.Path("a.txt")},
            {"export", Book(), "1", folder_.Path("out.txt"), "--force"},
            {"grep", "first", Book()}};
  }

  TempFolder folder_;
};

TEST_F(PasswordCommand, EveryCommandTakesTheFirstLineTheCommandPrints) {
  for (std::vector<std::string> args : Commands()) {
    args.push_back("--password-command");
    args.push_back(Keyring());
    VevRun run = RunVev(args);
    EXPECT_EQ(run.status, 0) << args[0] << ": " << run.err;
  }
  std::remove(folder_.Path("new.vev").c_str());
  for (const std::vector<std::string>& args : Commands()) {
    VevRun run = RunVev(args, WithVariable(Keyring()));
    EXPECT_EQ(run.status, 0) << args[0] << ": " << run.err;
  }
  VevRun upgrade = RunVev({"upgrade", Book(), "--password-command", Keyring()});
  EXPECT_EQ(upgrade.status, 0) << upgrade.err;
  EXPECT_EQ(RunVev({"list", folder_.Path("new.vev"), "--password-stdin"}, "pw\n").status, 0);
  EXPECT_EQ(RunVev({"cat", Book(), "2", "--password-stdin"}, "pw\n").out, "first\r\n");
}

TEST_F(PasswordCommand, AWrongOrFailingCommandOpensNothing) {
  const std::string before = folder_.Read("b.vev");
  struct Case {
    std::string command;
    int status;
    std::string message;
  };
  const Case cases[] = {
      {"echo nope", 2, "wrong password"},    {"false", 1, "failed (exit status 1)"},
      {"true", 1, "printed no password"},    {"no-such-program-here", 1, "could not run"},
      {"echo pw | cat", 1, "needs a shell"}, {"echo 'pw", 1, "not closed"},
  };
  for (const Case& c : cases) {
    VevRun run = RunVev({"add", Book(), folder_.Path("a.txt"), "--password-command", c.command});
    EXPECT_EQ(run.status, c.status) << c.command << ": " << run.err;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << c.command << ": " << run.err;
  }
  EXPECT_EQ(folder_.Read("b.vev"), before);
}

TEST_F(PasswordCommand, QuotedWordsReachTheCommandWhole) {
  folder_.Write("say.sh", "printf '%s\\n' \"$1\"\n");
  const std::string say = "sh " + folder_.Path("say.sh") + " ";
  EXPECT_EQ(RunVev({"list", Book(), "--password-command", say + "'p'w"}).status, 0);
  EXPECT_EQ(RunVev({"list", Book(), "--password-command", say + "\"p\\w\""}).status, 2);
  EXPECT_EQ(RunVev({"list", Book(), "--password-command", say + "p\\w"}).status, 0);
}

TEST_F(PasswordCommand, TheOptionOutranksTheVariableAndStandardInputOutranksBoth) {
  EXPECT_EQ(
      RunVev({"list", Book(), "--password-command", "echo pw"}, WithVariable("echo nope")).status,
      0);
  EXPECT_EQ(RunVev({"list", Book(), "--password-stdin"}, WithVariable("echo nope", "pw\n")).status,
            0);
}

// A password command never reads the text that vev reads from standard input.
TEST_F(PasswordCommand, TheCommandGetsNoStandardInputThatVevReads) {
  folder_.Write("greedy.sh", "cat >/dev/null; echo pw\n");
  const std::string greedy = "sh " + folder_.Path("greedy.sh");
  ASSERT_EQ(RunVev({"put", Book(), "1", "--password-command", greedy}, "put text\n").status, 0);
  ASSERT_EQ(
      RunVev({"add", Book(), "-", "--title", "t", "--password-command", greedy}, "added\n").status,
      0);
  EXPECT_EQ(RunVev({"cat", Book(), "1", "--password-stdin"}, "pw\n").out, "put text\r\n");
  EXPECT_EQ(RunVev({"cat", Book(), "2", "--password-stdin"}, "pw\n").out, "added\r\n");
}

// passwd takes the current password from the command and the new one from standard input.
TEST_F(PasswordCommand, PasswdTakesOnlyTheCurrentPasswordFromTheCommand) {
  VevRun run =
      RunVev({"passwd", Book(), "--password-command", "echo pw", "--password-stdin"}, "new\n");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(RunVev({"list", Book(), "--password-command", "echo new"}).out, "1\ta\n");
}

}  // namespace
}  // namespace vev::cli::testing
