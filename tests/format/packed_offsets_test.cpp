/*
 * Stores rising sequences of 64-bit values in PackedOffsets and checks that each comes back
 * unchanged. Values are appended in order, read by index, then read again after Finish, which must
 * not alter them.
 */
#include "format/packed_offsets.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

namespace vev::format {
namespace {

// Steps of every width, from none to ones that need all 64 bits, across block boundaries.
TEST(PackedOffsets, GivesBackEveryValueWhateverItsSteps) {
  std::mt19937_64 random(7);
  const std::vector<std::uint64_t> widest_steps = {0, 1, 2, 255, 1u << 20, std::uint64_t{1} << 40};
  for (std::uint64_t widest : widest_steps) {
    // The counts 255, 256 and 257 lie just below, at and above a power of two.
    for (std::size_t count : {0u, 1u, 2u, 255u, 256u, 257u, 1000u}) {
      std::vector<std::uint64_t> values;
      PackedOffsets packed;
      std::uint64_t value = widest;
      for (std::size_t i = 0; i < count; ++i) {
        // Steps run from 0 to widest inclusive, so values never fall and may repeat; with widest 0
        // they are all equal.
        value += widest == 0 ? 0 : random() % (widest + 1);
        values.push_back(value);
        packed.push_back(value);
      }
      for (std::size_t i = 0; i < count; ++i) ASSERT_EQ(packed[i], values[i]) << widest << " " << i;
      packed.Finish();
      ASSERT_EQ(packed.size(), count);
      for (std::size_t i = 0; i < count; ++i) ASSERT_EQ(packed[i], values[i]) << widest << " " << i;
    }
  }
  PackedOffsets extremes;
  for (std::uint64_t v :
       {std::uint64_t{0}, std::uint64_t{3}, ~std::uint64_t{0} - 1, ~std::uint64_t{0}}) {
    // The step from 3 to the third value is 2^64 - 5, which needs all 64 bits.
    extremes.push_back(v);
  }
  extremes.Finish();
  EXPECT_EQ(extremes[2], ~std::uint64_t{0} - 1);
  EXPECT_EQ(extremes[3], ~std::uint64_t{0});
}

}  // namespace
}  // namespace vev::format
