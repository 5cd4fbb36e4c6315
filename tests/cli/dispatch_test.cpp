/*
 * Checks how vev picks a command from its arguments: the help texts, the version line, and the
 * refusal of command lines it cannot run. Each test calls RunVev with an argument list and looks
 * at the status and the output; no book is needed.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/run_vev.h"

namespace vev::cli::testing {
namespace {

TEST(Dispatch, HelpListsEveryCommand) {
  VevRun run = RunVev({"--help"});
  EXPECT_EQ(run.status, 0);
  for (const char* name : {"fingerprint", "clean", "convert", "new", "info", "list", "cat", "add",
                           "export", "passwd"}) {
    // The two spaces before and one after make the name match as a whole entry, so list is not
    // found inside a longer word.
    EXPECT_NE(run.out.find(std::string("  ") + name + " "), std::string::npos) << name;
  }
}

TEST(Dispatch, CommandHelpShowsItsUsage) {
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{"cat", "--help"}, {"help", "cat"}, {"cat", "-h"}}) {
    VevRun run = RunVev(args);
    EXPECT_EQ(run.status, 0) << args[0];
    EXPECT_EQ(run.out.rfind("usage: vev cat BOOK N", 0), 0u) << run.out;
  }
}

TEST(Dispatch, VersionIsOneLine) {
  VevRun run = RunVev({"--version"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out.rfind("vev ", 0), 0u);
  // The first line break is also the last character, so nothing follows the one line.
  EXPECT_EQ(run.out.find('\n'), run.out.size() - 1);
}

TEST(Dispatch, BadCommandLinesFailWithAMessageAndStatus2) {
  // No a.vev is made here; status 2 rather than 1 shows that a line was refused for its form, not
  // for a missing book.
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"frobnicate"},
      {"help", "frobnicate"},
      {"list"},                                   // too few arguments
      {"list", "a.vev", "b.vev"},                 // too many
      {"clean", "trim", "--bogus"},               // unknown option
      {"clean", "trim", "--encoding"},            // missing value
      {"clean", "trim", "--encoding", "latin1"},  // unknown encoding
      {"clean", "trim", "--password-stdin"},      // option of another command
      {"passwd", "a.vev", "--encoding=gbk"},
      {"clean", "no-such-mode"},
      {"convert", "no-such-mode"},
  };
  for (const std::vector<std::string>& args : cases) {
    std::string line;
    for (const std::string& arg : args) line += arg + " ";
    VevRun run = RunVev(args);
    EXPECT_EQ(run.status, 2) << line;
    EXPECT_EQ(run.err.rfind("vev: ", 0), 0u) << line << run.err;
    EXPECT_EQ(run.out, "") << line;
  }
}

}  // namespace
}  // namespace vev::cli::testing
