// A record's identity and a book's deletions in their plain form, and what is kept of them.
#include "engine/record_identity.h"

#include <gtest/gtest.h>

namespace vev::engine {
namespace {

TEST(RecordIdentity, ReadsBackWhatItWrote) {
  RecordIdentity identity{NewRecordId(), 1766000000, 0x1122334455667788u, {3, 2, 1}};
  EXPECT_EQ(ParseIdentity(SpellIdentity(identity)), identity);
  identity.earlier.clear();
  EXPECT_EQ(ParseIdentity(SpellIdentity(identity)), identity);
  const std::string spelled = SpellIdentity(identity);
  for (const std::string& bad : {std::string(), spelled.substr(0, spelled.size() - 1),
                                 spelled + "1234567", "\x02" + spelled.substr(1)}) {
    EXPECT_FALSE(ParseIdentity(bad)) << bad.size();
  }
  EXPECT_NE(NewRecordId(), NewRecordId());

  OrderStamp order;
  order.Moved();
  const std::uint64_t first = order.stamp;
  order.Moved();
  EXPECT_TRUE(order.Had(first) && order.Had(0));
  EXPECT_EQ(ParseOrder(SpellOrder(order)), order);
  EXPECT_FALSE(ParseOrder(SpellOrder(order).substr(1)));
}

// The newest earlier version first, each once, and only so many.
TEST(RecordIdentity, RemembersEachEarlierVersionOnceNewestFirst) {
  RecordIdentity identity;
  for (VersionHash v : {1, 2, 2, 3, 1}) identity.Remember(v);
  EXPECT_EQ(identity.earlier, (std::vector<VersionHash>{1, 3, 2}));
  for (VersionHash v = 10; v < 30; ++v) identity.Remember(v);
  EXPECT_EQ(identity.earlier.size(), RecordIdentity::kEarlierKept);
  EXPECT_EQ(identity.earlier.front(), 29u);
  EXPECT_TRUE(identity.Had(22));
  EXPECT_FALSE(identity.Had(21));
}

// Identities given without randomness are the same wherever they are made, and differ with
// what they are made from.
TEST(RecordIdentity, DerivedIdentitiesDependOnlyOnTheirInputs) {
  EXPECT_EQ(DerivedRecordId(7, 0), DerivedRecordId(7, 0));
  EXPECT_NE(DerivedRecordId(7, 0), DerivedRecordId(7, 1));
  EXPECT_NE(DerivedRecordId(7, 0), DerivedRecordId(8, 0));
  const RecordId id = NewRecordId();
  EXPECT_EQ(ConflictRecordId(id, 5), ConflictRecordId(id, 5));
  EXPECT_NE(ConflictRecordId(id, 5), ConflictRecordId(id, 6));
  EXPECT_NE(VersionOf("t", "", false, 1), VersionOf("t", "", true, 1));
  EXPECT_NE(VersionOf("ab", "", false, 1), VersionOf("a", "b", false, 1));
}

// A year of deletions, the newest of each record, at most so many.
TEST(RecordIdentity, DeletionsAreKeptForAYearAndUpToALimit) {
  const std::int64_t now = 1766000000;
  const RecordId a = NewRecordId();
  const RecordId b = NewRecordId();
  const std::vector<DeletedRecordEntry> deleted{
      {a, now - 10, 1, 0},
      {b, now - kDeletionsKeptSeconds - 1, 2, 0},  // over a year ago
      {a, now - 5, 3, 1},                          // deleted again, after a restore
  };
  EXPECT_EQ(ParseDeletions(SpellDeletions(deleted)), deleted);
  EXPECT_EQ(PrunedDeletions(deleted, now), (std::vector<DeletedRecordEntry>{{a, now - 5, 3, 1}}));

  std::vector<DeletedRecordEntry> many;
  for (std::size_t i = 0; i < kDeletionsKept + 5; ++i) {
    many.push_back({NewRecordId(), now - static_cast<std::int64_t>(i), 0, 0});
  }
  const std::vector<DeletedRecordEntry> kept = PrunedDeletions(many, now);
  ASSERT_EQ(kept.size(), kDeletionsKept);
  EXPECT_EQ(kept.back().when, now);
  EXPECT_EQ(kept.front().when, now - static_cast<std::int64_t>(kDeletionsKept) + 1);
  EXPECT_FALSE(
      ParseDeletions("\x01"
                     "short"));
}

}  // namespace
}  // namespace vev::engine
