/*
 * Runs vev grep on small books and compares its output exactly, where a match is printed as
 * book:record:line:text. The fixture builds each book through vev itself, from text files whose
 * names become the record titles. The tests cover which lines match by default, how switches
 * narrow that, and how the exit status sums up several books: 0 for a match, 1 for none, 2 when
 * something went wrong.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/run_vev.h"
#include "text/gb_codec.h"

namespace vev::cli::testing {
namespace {

const std::string kPassword = "pw";

class Grep : public ::testing::Test {
 protected:
  VevRun Run(std::vector<std::string> args, const std::string& password = kPassword) {
    args.push_back("--password-stdin");
    return RunVev(args, password + "\n");
  }

  // A book whose records are made from files named by their titles.
  std::string MakeBook(const std::string& name, const std::vector<std::string>& titles_and_texts,
                       const std::string& password = kPassword) {
    const std::string book = folder_.Path(name + ".vev");
    EXPECT_EQ(Run({"new", book}, password).status, 0);
    std::vector<std::string> args = {"add", book};
    // Takes titles and texts in pairs: {"one", "nothing", "two", "x"} writes one.txt and two.txt,
    // which become records 1 and 2.
    for (std::size_t i = 0; i + 1 < titles_and_texts.size(); i += 2) {
      folder_.Write(titles_and_texts[i] + ".txt", titles_and_texts[i + 1]);
      args.push_back(folder_.Path(titles_and_texts[i] + ".txt"));
    }
    const VevRun added = Run(args, password);
    EXPECT_EQ(added.status, 0) << added.err;
    return book;
  }

  TempFolder folder_;
};

TEST_F(Grep, PrintsEveryMatchingLineOnceWithVariantsAndTitles) {
  const std::string a = MakeBook("a", {"头发", "第一行\n剪頭髮 头发\n没有\nHair 头发"});
  // The three bytes are a full-width H in UTF-8. The literal is split after them because "a" is a
  // hex digit and would be read as part of the escape.
  const std::string b = MakeBook("b", {"one", "nothing", "two",
                                       "x\n\n\xEF\xBC\xA8"
                                       "air"});
  VevRun run = Run({"grep", "头发", a, b});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, a + ":1:2:剪頭髮 头发\n" + a + ":1:4:Hair 头发\n");

  run = Run({"grep", "--titles", "hair", a, b});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, a + ":1:4:Hair 头发\n" + b + ":2:3:Ｈair\n");

  run = Run({"grep", "--titles", "頭髮", a});
  EXPECT_EQ(run.out, a + ":1:0:头发\n" + a + ":1:2:剪頭髮 头发\n" + a + ":1:4:Hair 头发\n");
}

TEST_F(Grep, SwitchesTurnOffCaseAndVariantMatching) {
  const std::string a = MakeBook("a", {"t", "Hair\nhair\n頭髮\n头发"});
  VevRun run = Run({"grep", "--case-sensitive", "hair", a});
  EXPECT_EQ(run.out, a + ":1:2:hair\n");
  run = Run({"grep", "--no-variants", "头发", a});
  EXPECT_EQ(run.out, a + ":1:4:头发\n");
  // The pattern goes in as GBK bytes and the matched lines come out in GBK too.
  run = Run({"grep", "--encoding", "gbk", text::BytesFromUtf8("头发"), a});
  EXPECT_EQ(run.out, a + ":1:3:" + text::BytesFromUtf8("頭髮") + "\n" + a +
                         ":1:4:" + text::BytesFromUtf8("头发") + "\n");
}

TEST_F(Grep, ExitStatusTellsMatchNoMatchAndUnopenedBooks) {
  const std::string a = MakeBook("a", {"t", "apple"});
  const std::string other = MakeBook("other", {"t", "apple"}, "another password");
  VevRun none = Run({"grep", "pear", a});
  EXPECT_EQ(none.status, 1);
  EXPECT_EQ(none.out, "");

  // One book has another password and one doesn't exist; their status 2 outweighs the match found
  // in a.
  VevRun mixed = Run({"grep", "apple", other, a, folder_.Path("missing.vev")});
  EXPECT_EQ(mixed.status, 2);
  EXPECT_EQ(mixed.out, a + ":1:1:apple\n") << "the other books are still searched";
  EXPECT_NE(mixed.err.find("wrong password for " + other), std::string::npos) << mixed.err;
  EXPECT_NE(mixed.err.find("missing.vev"), std::string::npos) << mixed.err;

  VevRun usage = Run({"grep", "--regex", "apple", a});
  EXPECT_EQ(usage.status, 2) << "a usage error is not \"no match\"";
  EXPECT_NE(usage.err.find("unknown option '--regex'"), std::string::npos) << usage.err;
}

}  // namespace
}  // namespace vev::cli::testing
