// Which records of a merged book were kept twice, and beside which of ours.
#include "engine/kept_twice.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vev::engine::testing {
namespace {

// The space is part of the suffix, so "b (C)" without it is exactly "b" and can match a title of
// ours.
constexpr std::string_view kSuffix = " (C)";

// The index counts within ours' own records, not the merged book: in the first case Ours(2) stands
// at position 3.
MergedRecord Ours(std::size_t index) {
  return {MergeSide::kOurs, index, false};
}
MergedRecord Copy(std::size_t index) {
  return {MergeSide::kTheirs, index, true};
}

TEST(KeptTwice, EachCopyIsPairedWithOursOfTheSameTitleBeforeIt) {
  const struct {
    const char* what;
    std::vector<std::string_view> titles;
    std::vector<MergedRecord> records;
    // Both members are positions in the merged book, not side indices: Ours(1) and Copy(1) at
    // positions 1 and 2 give {1, 2}. A copy without a match keeps its entry, with nullopt for
    // ours.
    std::vector<KeptTwice> kept;
  } kCases[] = {
      {"one record", {"a", "b", "b (C)", "c"}, {Ours(0), Ours(1), Copy(1), Ours(2)}, {{1, 2}}},
      {"a run of copies after ours' run",
       {"x", "p", "q", "p (C)", "q (C)"},
       {Ours(0), Ours(1), Ours(2), Copy(1), Copy(2)},
       {{1, 3}, {2, 4}}},
      {"a title changed on both sides",
       {"a", "new", "newer (C)"},
       {Ours(0), Ours(1), Copy(1)},
       {{std::nullopt, 2}}},
      {"a record of theirs is no version of ours",
       {"b", "b (C)"},
       {Copy(0), Copy(1)},
       {{std::nullopt, 0}, {std::nullopt, 1}}},
      // Ours' record deleted here: the copy of another, earlier, run is not taken for it.
      {"no pairing across an earlier copy",
       {"b", "b (C)", "c", "b (C)"},
       {Ours(0), Copy(0), Ours(1), Copy(2)},
       {{0, 1}, {std::nullopt, 3}}},
  };
  for (const auto& c : kCases) {
    format::Lines titles;
    for (std::string_view title : c.titles) titles.push_back(std::string(title));
    const std::vector<KeptTwice> kept = KeptTwiceIn(titles, c.records, kSuffix);
    // A differing count ends the test here, as a longer result would make the loop read past the
    // end of c.kept.
    ASSERT_EQ(kept.size(), c.kept.size()) << c.what;
    for (std::size_t i = 0; i < kept.size(); ++i) {
      EXPECT_EQ(kept[i].ours, c.kept[i].ours) << c.what << " " << i;
      EXPECT_EQ(kept[i].theirs, c.kept[i].theirs) << c.what << " " << i;
    }
  }
}

TEST(KeptTwice, AFewTitlesAreListedThenHowManyInAll) {
  // GBK: "、" joins, "等N条" counts all of them.
  EXPECT_EQ(ListOfTitles({}), "");
  EXPECT_EQ(ListOfTitles({"a"}), "a");
  // The literals are split because a hex escape takes in every hex digit after it: "\xA2b" would
  // be one escape.
  EXPECT_EQ(ListOfTitles({"a", "b", "c"}),
            "a\xA1\xA2"
            "b\xA1\xA2"
            "c");
  // Only the first three of five are spelled out; three titles alone get no count.
  EXPECT_EQ(ListOfTitles({"a", "b", "c", "d", "e"}),
            "a\xA1\xA2"
            "b\xA1\xA2"
            "c\xB5\xC8"
            "5\xCC\xF5");
  EXPECT_EQ(TitleWithoutSuffix("b (C)", kSuffix), "b");
  EXPECT_EQ(TitleWithoutSuffix("b", kSuffix), "b");
}

}  // namespace
}  // namespace vev::engine::testing
