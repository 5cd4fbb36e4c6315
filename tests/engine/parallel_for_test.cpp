/*
 * Runs a counting body over several thread and item counts, then re-keys a book through the
 * session and compares it with a serial calculation. The second test works out the expected lines
 * from the old lines and key, so both must be taken before ReKey runs.
 */
#include "engine/parallel_for.h"

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "book_fixture.h"
#include "crypto/fast_hash.h"
#include "crypto/mseq.h"
#include "format/book_layout.h"
#include "format/tag_fields.h"

namespace vev::engine {
namespace {

TEST(ParallelFor, RunsEveryIndexExactlyOnce) {
  for (unsigned threads : {0u, 1u, 2u, 8u}) {
    for (std::size_t n : {std::size_t{0}, std::size_t{1}, std::size_t{3}, std::size_t{1000}}) {
      // Atomic because bodies may run on several threads at once; the checks below rely on
      // ParallelFor returning only after the last call.
      std::vector<std::atomic<int>> runs(n);
      ParallelFor(
          n, [&runs](std::size_t i) { ++runs[i]; }, threads);
      for (std::size_t i = 0; i < n; ++i) EXPECT_EQ(runs[i], 1) << threads << " " << n;
    }
  }
}

using ReKeying = testing::EngineTest;

// Re-keying spreads the records over the cores; the book must be byte for byte what re-keying
// one record after the other makes.
TEST_F(ReKeying, OnEveryCoreGivesTheLinesOfSerialReKeying) {
  std::vector<testing::RecordSpec> records;
  // Text lengths run 0, 997, 1994 up to 4985, then drop to 982, so records differ in work.
  for (int i = 0; i < 40; ++i) {
    records.emplace_back("title " + std::to_string(i), std::string(i * 997 % 5000, 'a' + i % 26),
                         "YES", i % 3 == 0 ? "info" : "");
  }
  OpenBook(records, "old");
  const format::Lines before = session.book.Lines();
  const std::string old_key = Key();
  const std::string new_key = crypto::DeriveBookKey("new");
  // Comparing hex needs encryption to give the same result for the same text and key.
  auto rekey = [&](std::string_view hex) {
    return crypto::EncryptToHex(crypto::DecryptFromHex(hex, old_key), new_key);
  };

  ASSERT_EQ(session.keys.ReKey("new"), Result::kOk);
  const format::Lines& after = session.book.Lines();
  ASSERT_EQ(after.size(), before.size());
  for (std::size_t i = 0; i < records.size(); ++i) {
    // Starting from the old header means fields other than CAP and INF must come through
    // unchanged.
    std::string header(before[format::HeaderLineOf(i)]);
    for (std::string_view field : {"CAP", "INF"}) {
      format::SetTagValue(header, field, rekey(format::GetTagValue(header, field)));
    }
    EXPECT_EQ(after[format::HeaderLineOf(i)], header) << i;
    EXPECT_EQ(after[format::BodyLineOf(i)], rekey(before[format::BodyLineOf(i)])) << i;
  }
}

}  // namespace
}  // namespace vev::engine
