/*
 * Feeds text to the clean and convert commands on standard input and checks the exact bytes that
 * come out. The Clean tests take their expected output from the text library linked into the test,
 * so they check that each mode reaches its cleanup in the right encoding, not the cleanup rules
 * themselves. The Convert tests mostly compare with written-out text, and those that need the
 * Chinese conversion data skip when it is absent. Input counts as UTF-8 unless --encoding gbk is
 * given, except for to-big5 and to-gbk, which work on bytes of a fixed encoding.
 */
#include <gtest/gtest.h>

#include <string>

#include "cli/run_vev.h"
#include "text/chinese_convert.h"
#include "text/gb_codec.h"
#include "text/line_cleanup.h"

namespace vev::cli::testing {
namespace {

// Has something for every mode to change: spaces at the ends of lines and inside one, runs of
// blank lines, full-width spaces and mixed line endings.
const std::string kMessyUtf8 = "  第一行  \r\n\r\n\r\n 二 行 \n\n　全角　\n";

TEST(Clean, EachModeRunsItsCleanupOnTheGbForm) {
  struct Mode {
    const char* name;
    std::string (*apply)(std::string_view);
  };
  const Mode modes[] = {{"merge-blank", text::MergeBlankLines},
                        {"delete-blank", text::DeleteBlankLines},
                        {"trim", text::TrimAllLines},
                        {"strip-spaces", text::DeleteAllSpaces}};
  const std::string gb = text::BytesFromUtf8(kMessyUtf8);
  for (const Mode& mode : modes) {
    const std::string expected_gb = mode.apply(gb);
    // If the sample came through a mode unchanged, a command that merely copied its input would
    // pass.
    ASSERT_NE(expected_gb, gb) << mode.name << ": the sample must change";

    // For UTF-8 the command must give the same result as converting to GB, cleaning there and
    // converting back.
    VevRun utf8 = RunVev({"clean", mode.name}, kMessyUtf8);
    EXPECT_EQ(utf8.status, 0) << mode.name << utf8.err;
    EXPECT_EQ(utf8.out, text::Utf8FromBytes(expected_gb)) << mode.name;

    VevRun bytes = RunVev({"clean", mode.name, "--encoding", "gbk"}, gb);
    EXPECT_EQ(bytes.status, 0) << mode.name << bytes.err;
    EXPECT_EQ(bytes.out, expected_gb) << mode.name;
  }
}

TEST(Clean, InvalidUtf8SuggestsGbk) {
  const std::string gb = "\xB5\xDA\xD2\xBB  \r\n";  // GBK bytes, not UTF-8
  // Without --encoding the bytes are read as UTF-8 and refused as a whole: nothing is written, and
  // the error names the option that would help.
  VevRun run = RunVev({"clean", "trim"}, gb);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_NE(run.err.find("--encoding gbk"), std::string::npos) << run.err;

  // Also covers the joined form --encoding=gbk; the mode test passes the value as a separate
  // argument.
  VevRun bytes = RunVev({"clean", "trim", "--encoding=gbk"}, gb);
  EXPECT_EQ(bytes.status, 0);
  EXPECT_EQ(bytes.out, text::TrimAllLines(gb));
}

TEST(Clean, EmptyInputGivesEmptyOutput) {
  VevRun run = RunVev({"clean", "merge-blank"}, "");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, text::Utf8FromBytes(text::MergeBlankLines("")));
}

bool ConversionAvailable() {
  // Converting a single character serves as the probe: no value means that the conversion data
  // could not be used.
  return text::GbToTraditional("\xBA\xBA").has_value();
}

TEST(Convert, BetweenGbkAndBig5Bytes) {
  if (!ConversionAvailable()) GTEST_SKIP() << "Chinese conversion data is not installed";
  const std::string gbk = "\xD6\xD0\xCE\xC4";   // 中文
  const std::string big5 = "\xA4\xA4\xA4\xE5";  // 中文
  VevRun to_big5 = RunVev({"convert", "to-big5"}, gbk);
  EXPECT_EQ(to_big5.status, 0) << to_big5.err;
  EXPECT_EQ(to_big5.out, big5);
  VevRun to_gbk = RunVev({"convert", "to-gbk"}, big5);
  EXPECT_EQ(to_gbk.status, 0) << to_gbk.err;
  EXPECT_EQ(to_gbk.out, gbk);
}

// A character BIG5 lacks stops to-big5 with nothing written, unless --lossy asks for '?'.
TEST(Convert, ToBig5NamesTheFirstCharacterBig5LacksAndItsLine) {
  if (!ConversionAvailable()) GTEST_SKIP() << "Chinese conversion data is not installed";
  const std::string gbk = text::BytesFromUtf8("中文\r\n叄個∶\r\n");
  const VevRun strict = RunVev({"convert", "to-big5"}, gbk);
  EXPECT_EQ(strict.status, 1);
  EXPECT_EQ(strict.out, "");
  EXPECT_NE(strict.err.find("line 2: 叄 has no BIG5 form"), std::string::npos) << strict.err;
  const VevRun lossy = RunVev({"convert", "to-big5", "--lossy"}, gbk);
  EXPECT_EQ(lossy.status, 0) << lossy.err;
  // Each missing character becomes one '?', not one per byte, while 個 between them and the line
  // endings are kept.
  EXPECT_EQ(lossy.out, "\xA4\xA4\xA4\xE5\r\n?\xAD\xD3?\r\n");
  EXPECT_NE(
      RunVev({"convert", "to-gbk", "--help"}).out.find("traditional characters made simplified"),
      std::string::npos);
}

// A character of code page 950 that GBK lacks stops to-gbk with nothing written, unless --lossy
// asks for '?'.
TEST(Convert, ToGbkNamesTheFirstCharacterGbkLacksAndItsLine) {
  if (!ConversionAvailable()) GTEST_SKIP() << "Chinese conversion data is not installed";
  const std::string big5 = "\xA4\xA4\xA4\xE5\r\n\xA4\xA4\xA1\x45\xA4\xE5\r\n";  // 中文, 中‧文
  const VevRun strict = RunVev({"convert", "to-gbk"}, big5);
  EXPECT_EQ(strict.status, 1);
  EXPECT_EQ(strict.out, "");
  EXPECT_NE(strict.err.find("line 2: ‧ has no GBK form"), std::string::npos) << strict.err;
  const VevRun lossy = RunVev({"convert", "to-gbk", "--lossy"}, big5);
  EXPECT_EQ(lossy.status, 0) << lossy.err;
  EXPECT_EQ(lossy.out, "\xD6\xD0\xCE\xC4\r\n\xD6\xD0?\xCE\xC4\r\n");
  const VevRun bad = RunVev({"convert", "to-gbk"}, "ok\n\xFF");
  EXPECT_EQ(bad.status, 1);
  EXPECT_NE(bad.err.find("line 2: bytes that are no BIG5 character"), std::string::npos) << bad.err;
}

TEST(Convert, ByteModesRefuseAnEncoding) {
  // There is no skip here: the refusal must come whether or not the conversion data is installed.
  // Status 2 sets this misuse of an option apart from the 1 given for text that cannot be
  // converted.
  VevRun run = RunVev({"convert", "to-big5", "--encoding", "gbk"}, "x");
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.err.find("--encoding does not apply"), std::string::npos) << run.err;
}

TEST(Convert, BetweenSimplifiedAndTraditionalInEitherEncoding) {
  if (!ConversionAvailable()) GTEST_SKIP() << "Chinese conversion data is not installed";
  VevRun traditional = RunVev({"convert", "to-traditional"}, "汉语\n");
  EXPECT_EQ(traditional.status, 0) << traditional.err;
  EXPECT_EQ(traditional.out, "漢語\n");
  VevRun simplified = RunVev({"convert", "to-simplified"}, "漢語\n");
  EXPECT_EQ(simplified.status, 0) << simplified.err;
  EXPECT_EQ(simplified.out, "汉语\n");

  const std::string gb = text::BytesFromUtf8("汉语");
  VevRun bytes = RunVev({"convert", "to-traditional", "--encoding", "gbk"}, gb);
  EXPECT_EQ(bytes.status, 0) << bytes.err;
  EXPECT_EQ(bytes.out, *text::GbToTraditional(gb));

  // The same GBK bytes without --encoding are not valid UTF-8, so this conversion refuses them
  // with the same hint as clean.
  VevRun invalid = RunVev({"convert", "to-simplified"}, gb);
  EXPECT_EQ(invalid.status, 1);
  EXPECT_NE(invalid.err.find("--encoding gbk"), std::string::npos);
}

// Read in many reads into memory that grows past its first 2 MiB, and converted in many pieces,
// a long text comes out whole.
TEST(Convert, ALongTextFromAPipeComesOutWhole) {
  if (!ConversionAvailable()) GTEST_SKIP() << "Chinese conversion data is not installed";
  std::string simplified;
  std::string traditional;
  // Each line is 8 bytes in UTF-8, two characters of 3 bytes and "\r\n", so 300,000 lines make
  // 2,400,000 bytes, more than 2 MiB (2,097,152).
  for (int i = 0; i < 300'000; ++i) {
    simplified += "汉语\r\n";
    traditional += "漢語\r\n";
  }
  // The final "a" has no line ending, so a tail dropped after the last full line would show.
  VevRun run = RunVev({"convert", "to-traditional"}, simplified + "a");
  EXPECT_EQ(run.status, 0) << run.err;
  // Compared inside EXPECT_TRUE so that a failure prints only the size, not megabytes of text.
  EXPECT_TRUE(run.out == traditional + "a") << run.out.size();
}

}  // namespace
}  // namespace vev::cli::testing
