#include "text/gb18030_tables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "text/tools/gb18030_iconv_tables.h"

namespace vev::text::gb18030 {
namespace {

// The tables compiled into the program were written at build time; they must still be exactly
// what this machine's iconv says.
TEST(Gb18030Tables, EqualWhatIconvBuildsNow) {
  IconvTables iconv;
  if (!BuildTablesWithIconv(iconv)) GTEST_SKIP() << "iconv has no GB18030 converter";
  EXPECT_TRUE(std::equal(iconv.two_byte.begin(), iconv.two_byte.end(), kTwoByte));
  EXPECT_TRUE(std::equal(iconv.four_bmp.begin(), iconv.four_bmp.end(), kFourBmp));
  EXPECT_TRUE(std::equal(iconv.bmp_encode.begin(), iconv.bmp_encode.end(), kBmpEncode));
  ASSERT_EQ(iconv.supplementary.size(), kSupplementaryCount);
  for (std::size_t i = 0; i < kSupplementaryCount; ++i) {
    EXPECT_EQ(iconv.supplementary[i].cp, kSupplementary[i].cp);
    EXPECT_EQ(iconv.supplementary[i].packed, kSupplementary[i].packed);
  }
}

TEST(Gb18030Tables, HoldTheCommonCharacters) {
  EXPECT_EQ(kTwoByte[(0xD6 - 0x81) * kTrailCount + (0xD0 - 0x40)], U'中');
  EXPECT_EQ(kBmpEncode[U'中'], 0xD6D0u);
  EXPECT_EQ(kFourBmp[0], U'\u0080');
}

}  // namespace
}  // namespace vev::text::gb18030
