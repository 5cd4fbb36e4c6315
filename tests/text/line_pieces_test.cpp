/*
 * Checks that text is split into pieces only after line feeds, and that an indexed loop calls its
 * function once per index and lets an exception out to the caller.
 */
#include "text/line_pieces.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "text/on_both_cores.h"

namespace vev::text {
namespace {

using Pieces = std::vector<std::string_view>;

TEST(PiecesAtLineBreaks, CutsAfterTheFirstLineFeedPastEachPieceSize) {
  struct Case {
    std::string_view text;
    std::size_t piece_size;
    Pieces pieces;
  };
  // In "a\nbcdef\ng\n" with size 3, the line feed at index 1 comes too early, so the first cut
  // follows the one at index 7.
  const Case cases[] = {
      {"", 4, {}},
      {"no break at all", 4, {"no break at all"}},
      {"a\nb\nc", 1, {"a\n", "b\n", "c"}},
      {"ab\r\ncd\r\n", 3, {"ab\r\n", "cd\r\n"}},      // CR LF stays whole
      {"ab\rcd\ref\ngh", 2, {"ab\rcd\ref\n", "gh"}},  // a lone CR is no cut
      {"a\nbcdef\ng\n", 3, {"a\nbcdef\n", "g\n"}},
      {"abc\n", 4, {"abc\n"}},
      {"abc\nd", 100, {"abc\nd"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PiecesAtLineBreaks(c.text, c.piece_size), c.pieces)
        << c.text << " / " << c.piece_size;
  }
}

TEST(OnBothCores, RunsEachIndexOnceAndPassesOnAFailure) {
  for (std::size_t count : {0u, 1u, 2u, 1000u}) {
    std::vector<int> runs(count, 0);
    // Each index has its own int, so concurrent calls need no lock unless an index is handed out
    // twice.
    OnBothCores(count, [&](std::size_t i) { ++runs[i]; });
    EXPECT_EQ(runs, std::vector<int>(count, 1)) << count;
  }
  EXPECT_THROW(OnBothCores(100,
                           [](std::size_t i) {
                             if (i == 50) throw std::runtime_error("piece 50");
                           }),
               std::runtime_error);
}

}  // namespace
}  // namespace vev::text
