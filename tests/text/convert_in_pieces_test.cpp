/*
 * Checks that a conversion done piece by piece gives exactly what one call on the whole text
 * gives, and that a callback returning false ends the work with std::nullopt.
 */
#include "text/convert_in_pieces.h"

#include <gtest/gtest.h>

#include <string>

#include "text/chinese_convert.h"
#include "text/gb_codec.h"

namespace vev::text {
namespace {

bool Always(std::size_t, std::size_t) {
  return true;
}

TEST(ConvertInPieces, EqualsConvertingTheWholeText) {
  std::string text;
  for (int i = 0; i < 500; ++i) text += BytesFromUtf8("国家发展，简体中文\r\n头发与发财\n");
  text += BytesFromUtf8("最后一行没有换行");
  for (Conversion convert : {GbToTraditional, GbToSimplified, GbToBig5, Big5ToGb}) {
    // Pieces of one byte are shorter than a Chinese character, while 1 << 20 exceeds the whole
    // text, so both extremes are covered.
    for (std::size_t piece : {std::size_t{1}, std::size_t{100}, std::size_t{1} << 20}) {
      EXPECT_EQ(ConvertInPieces(text, convert, Always, piece), convert(text)) << piece;
    }
  }
  EXPECT_EQ(ConvertInPieces("", GbToTraditional, Always), std::string());
  // The result ends at the NUL: of five bytes in, three come out.
  EXPECT_EQ(ConvertInPieces(std::string("a\nb\0c", 5), GbToTraditional, Always, 1),
            std::string("a\nb"));
}

TEST(ConvertInPieces, StopsWhenTheCallerSaysSoAndReportsHowFarItCame) {
  std::string text;
  for (int i = 0; i < 100; ++i) text += "line\n";
  std::size_t calls = 0;
  std::size_t last_done = 0;
  auto stop_at_third = [&](std::size_t done, std::size_t total) {
    EXPECT_EQ(total, text.size());
    EXPECT_GE(done, last_done);
    last_done = done;
    // The third call returns false, so the count below must stay at three.
    return ++calls < 3;
  };
  EXPECT_EQ(ConvertInPieces(text, GbToTraditional, stop_at_third, 10), std::nullopt);
  EXPECT_EQ(calls, 3u);
  EXPECT_GT(last_done, 0u);
}

}  // namespace
}  // namespace vev::text
