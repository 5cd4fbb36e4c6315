#include "format/line_breaks.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace vev::format {
namespace {

// From every offset of random texts of every length around the sixteen-byte steps, the break
// found is the one a plain search finds.
TEST(LineBreaks, FindBreakAgreesWithAPlainSearchFromEveryOffset) {
  std::mt19937 rng(5);
  for (std::size_t size = 0; size <= 70; ++size) {
    for (int round = 0; round < 20; ++round) {
      std::string text(size, 'a');
      for (char& c : text) {
        const unsigned r = rng() % 40;
        c = r == 0 ? '\r' : r == 1 ? '\n' : r == 2 ? '\0' : static_cast<char>(0x80 + r);
      }
      for (std::size_t from = 0; from <= size; ++from) {
        const std::size_t plain = text.find_first_of("\r\n", from);
        ASSERT_EQ(FindBreak(text, from), plain == std::string::npos ? size : plain)
            << size << " " << from;
      }
    }
  }
}

}  // namespace
}  // namespace vev::format
