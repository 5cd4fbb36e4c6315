/*
 * Pins the byte rules for text that moves between GBK, as names and texts are held, and UTF-8, as
 * file names and some imports arrive. The tests share no state: each passes literal bytes to a
 * free function and compares the bytes that come back. Gbk() builds expected values from readable
 * characters, and escapes are used where the exact bytes matter.
 */
#include "engine/text_rules.h"

#include <gtest/gtest.h>

#include "book_fixture.h"

namespace vev::engine {
namespace {

using testing::Gbk;

TEST(TextRules, TrimTakesOnlyBytesUpToSpace) {
  EXPECT_EQ(TrimLowBytes(" \t\x01 a b \r\n"), "a b");
  const std::string full_width_space = "\xA1\xA1";
  // Both bytes are 0xA1, above space only when read as unsigned; a signed char comparison would
  // see negative numbers and strip them.
  EXPECT_EQ(TrimLowBytes(full_width_space), full_width_space);
  EXPECT_EQ(TrimLowBytes("   "), "");
}

TEST(TextRules, CutNeverEndsInsideACharacter) {
  const std::string zhong = Gbk("中");           // two bytes
  const std::string euro4 = "\x81\x30\x81\x30";  // a four-byte GB18030 character
  // The limit counts bytes, not characters. In "a中b" a limit of 2 falls between the two bytes of
  // 中, so the cut moves back to "a", while 3 takes the character whole. With euro4 after "ab", a
  // limit of 5 would keep three of its four bytes, so only "ab" is left.
  struct Case {
    std::string text;
    std::size_t max;
    std::string expected;
  } cases[] = {
      {"abcdef", 4, "abcd"},
      {"a" + zhong + "b", 2, "a"},
      {"a" + zhong + "b", 3, "a" + zhong},
      {zhong + zhong, 3, zhong},
      {zhong, 1, ""},
      {"ab" + euro4, 5, "ab"},
      {"ab" + euro4, 6, "ab" + euro4},
      {"short", 128, "short"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CutAtCharBoundary(c.text, c.max), c.expected) << c.text << " / " << c.max;
  }
}

TEST(TextRules, FirstNonBlankLineSkipsBlankLinesOfEveryBreakKind) {
  // The lines are " ", "\t", an empty one ended by the lone CR, then "  x y ", which comes back
  // with its own spaces untrimmed.
  EXPECT_EQ(FirstNonBlankLine(" \r\n\t\r\n\r  x y \r\nz"), "  x y ");
  EXPECT_EQ(FirstNonBlankLine("\xA1\xA1\r\nz"), "\xA1\xA1");
  EXPECT_EQ(FirstNonBlankLine(" \r\n \n"), "");
  EXPECT_EQ(FirstNonBlankLine(""), "");
}

TEST(TextRules, ImportedUtf8BecomesGbkAndGbkStaysAsItIs) {
  const std::string gbk = Gbk("中文");
  EXPECT_EQ(ImportedText("\xE4\xB8\xAD\xE6\x96\x87").text, gbk) << "valid UTF-8 with Chinese";
  EXPECT_EQ(ImportedText("\xEF\xBB\xBFplain").text, "plain") << "byte-order mark";
  EXPECT_EQ(ImportedText(gbk).text, gbk) << "GBK is not valid UTF-8";
  EXPECT_EQ(ImportedText("ascii\r\n").text, "ascii\r\n");
  // The explicit length keeps the NUL in the string, where a plain literal would end at it.
  EXPECT_EQ(ImportedText(std::string("ab\0\xE4\xB8\xAD", 5)).problem,
            text::DecodeProblem::kNulByte);
}

TEST(TextRules, FileNamesAreUtf8AndNamesAreGbk) {
  EXPECT_EQ(NameFromFileName("\xE4\xB8\xAD.txt"), Gbk("中") + ".txt");
  EXPECT_EQ(FileNameFromName(Gbk("中")), "\xE4\xB8\xAD");
  // Only the last dot of the last path component starts the extension, so the dot in the directory
  // name does not count.
  EXPECT_EQ(FileStem("/x.y/notes.v1.txt"), "notes.v1");
  EXPECT_EQ(FileStem("/x.y/README"), "README");
}

}  // namespace
}  // namespace vev::engine
