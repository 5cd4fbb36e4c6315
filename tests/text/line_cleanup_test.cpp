#include "text/line_cleanup.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <string_view>

namespace vev::text {
namespace {

using namespace std::string_literals;

// GBK bytes used below: A1 A1 is the full-width space, A1 A2 and A1 A3 are the ideographic comma
// and full stop, B0 A1 is a character whose second byte is A1.
const std::string kFullWidth = "\xA1\xA1";

struct WholeTextCase {
  const char* name;
  std::string text;
  std::string merged;
  std::string without_blank;
  std::string trimmed;
  std::string without_spaces;
};

// Keeps the case's name, not its bytes, in the test list.
void PrintTo(const WholeTextCase& c, std::ostream* os) { *os << c.name; }

class WholeTextCommands : public testing::TestWithParam<WholeTextCase> {};

TEST_P(WholeTextCommands, GiveTheExpectedLines) {
  const WholeTextCase& c = GetParam();
  EXPECT_EQ(MergeBlankLines(c.text), c.merged);
  EXPECT_EQ(DeleteBlankLines(c.text), c.without_blank);
  EXPECT_EQ(TrimAllLines(c.text), c.trimmed);
  EXPECT_EQ(DeleteAllSpaces(c.text), c.without_spaces);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WholeTextCommands,
    testing::Values(
        WholeTextCase{"Empty", "", "", "", "", ""},
        WholeTextCase{"OneLineGetsItsBreak", "abc", "abc\r\n", "abc\r\n", "abc\r\n", "abc\r\n"},
        WholeTextCase{"ThreeSpaces", "   ", "   \r\n", "", "\r\n", "\r\n"},
        WholeTextCase{"RunsOfBlankLines", "A\r\n\r\n  \r\n" + kFullWidth + "\r\nB\r\n \r\n\r\n",
                      "A\r\n\r\nB\r\n \r\n", "A\r\nB\r\n", "A\r\n\r\n\r\n\r\nB\r\n\r\n\r\n",
                      "A\r\n\r\n\r\n\r\nB\r\n\r\n\r\n"},
        WholeTextCase{"LeadingBlankLinesKeepTheFirst", " \r\n\r\nx", " \r\nx\r\n", "x\r\n",
                      "\r\n\r\nx\r\n", "\r\n\r\nx\r\n"},
        WholeTextCase{"FullWidthSpacesOnlyIsBlank", kFullWidth + kFullWidth + "\r\n\r\n",
                      kFullWidth + kFullWidth + "\r\n", "", "\r\n\r\n", "\r\n\r\n"},
        WholeTextCase{"TabIsNotBlankButTrims", "\t\r\n\r\n\t", "\t\r\n\r\n\t\r\n", "\t\r\n\t\r\n",
                      "\r\n\r\n\r\n", "\t\r\n\r\n\t\r\n"},
        WholeTextCase{"LoneBreaksBecomeCrLf", "a\rb\nc\n\rd\r\n", "a\r\nb\r\nc\r\n\r\nd\r\n",
                      "a\r\nb\r\nc\r\nd\r\n", "a\r\nb\r\nc\r\n\r\nd\r\n",
                      "a\r\nb\r\nc\r\n\r\nd\r\n"},
        WholeTextCase{"TextEndsAtFirstNul", "a b\r\nc\0d\r\ne"s, "a b\r\nc\r\n", "a b\r\nc\r\n",
                      "a b\r\nc\r\n", "ab\r\nc\r\n"},
        WholeTextCase{"InnerSpacesAndOtherCharactersStay",
                      " a " + kFullWidth + "b\t\xB0\xA1" + kFullWidth + "\xA1\xA3 ",
                      " a " + kFullWidth + "b\t\xB0\xA1" + kFullWidth + "\xA1\xA3 \r\n",
                      " a " + kFullWidth + "b\t\xB0\xA1" + kFullWidth + "\xA1\xA3 \r\n",
                      "a " + kFullWidth + "b\t\xB0\xA1" + kFullWidth + "\xA1\xA3\r\n",
                      "ab\t\xB0\xA1\xA1\xA3\r\n"}),
    [](const testing::TestParamInfo<WholeTextCase>& info) { return info.param.name; });

TEST(TrimLineSpaces, RemovesTrimmableCharactersAtBothEndsOnly) {
  const struct {
    std::string line;
    std::string trimmed;
  } cases[] = {
      {"", ""},
      {" \t" + kFullWidth + "ab c" + kFullWidth + " \x01", "ab c"},
      {"12 34  ", "12 34"},
      {kFullWidth + kFullWidth + " \t", ""},
      {"\0 x\0"s, "x"},
      // Punctuation of the A1 row and characters ending in A1 are kept, at the ends too.
      {" \xA1\xA3x\xA1\xA2 ", "\xA1\xA3x\xA1\xA2"},
      {"\xB0\xA1 ", "\xB0\xA1"},
      // B0 A1 then a lone A1: the last two bytes are no full-width space.
      {"x\xB0\xA1\xA1", "x\xB0\xA1\xA1"},
      // B0 A1 then A1 A1: here they are.
      {"x\xB0\xA1\xA1\xA1", "x\xB0\xA1"},
      {kFullWidth + "\xA1", "\xA1"},
      // A lead byte takes the space after it into its character.
      {"x\x81 ", "x\x81 "},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TrimLineSpaces(c.line), c.trimmed) << testing::PrintToString(c.line);
  }
}

TEST(StripSpaces, RemovesOnlyWholeSpaceCharacters) {
  EXPECT_EQ(StripSpaces("a b" + kFullWidth + "c\t\r\n\xB0\xA1\xA1\xB0 \x81 "),
            "abc\t\r\n\xB0\xA1\xA1\xB0\x81 ");
  EXPECT_EQ(StripSpaces("  " + kFullWidth), "");
  EXPECT_EQ(StripSpaces(""), "");
}

}  // namespace
}  // namespace vev::text
