// Properties of merging record sequences, over random edits of a random base: the merge takes a
// side's changes whole when the other changed nothing, a merge with itself changes nothing, and
// nothing new on either side is lost.
#include <gtest/gtest.h>

// After GoogleTest, which it builds on.
#include <rapidcheck.h>
#include <rapidcheck/gtest.h>

#include <algorithm>
#include <random>
#include <set>

#include "engine/record_merge.h"

namespace vev::engine {
namespace {

using Keys = std::vector<RecordKey>;

// One edit of a sequence: where it applies is taken modulo the sequence's length.
struct Edit {
  enum Kind { kDelete, kChange, kInsert, kMove } kind;
  std::size_t at;
  std::size_t to;
};

rc::Gen<Edit> EditGen() {
  return rc::gen::construct<Edit>(
      rc::gen::element(Edit::kDelete, Edit::kChange, Edit::kInsert, Edit::kMove),
      rc::gen::inRange<std::size_t>(0, 1000), rc::gen::inRange<std::size_t>(0, 1000));
}

// Every record made by an edit is new: named after the side and a counter.
void Apply(Keys& keys, const Edit& edit, const std::string& side, int& made) {
  const std::string fresh = side + std::to_string(made++);
  if (keys.empty() || edit.kind == Edit::kInsert) {
    keys.insert(keys.begin() + static_cast<std::ptrdiff_t>(edit.at % (keys.size() + 1)), fresh);
    return;
  }
  const auto at = static_cast<std::ptrdiff_t>(edit.at % keys.size());
  switch (edit.kind) {
    case Edit::kDelete:
      keys.erase(keys.begin() + at);
      break;
    case Edit::kChange:
      keys[static_cast<std::size_t>(at)] = fresh;
      break;
    case Edit::kMove: {
      RecordKey moved = keys[static_cast<std::size_t>(at)];
      keys.erase(keys.begin() + at);
      keys.insert(keys.begin() + static_cast<std::ptrdiff_t>(edit.to % (keys.size() + 1)), moved);
      break;
    }
    case Edit::kInsert:
      break;
  }
}

// A base of distinct records, and two sides made from it by edits, some made on both sides.
struct Versions {
  Keys base, ours, theirs;
};

Versions GenVersions() {
  Versions v;
  const auto size = *rc::gen::inRange<std::size_t>(0, 12);
  for (std::size_t i = 0; i < size; ++i) v.base.push_back("b" + std::to_string(i));
  const auto shared =
      *rc::gen::container<std::vector<Edit>>(*rc::gen::inRange<std::size_t>(0, 3), EditGen());
  v.ours = v.base;
  int made = 0;
  for (const Edit& edit : shared) Apply(v.ours, edit, "s", made);
  v.theirs = v.ours;
  for (const Edit& edit :
       *rc::gen::container<std::vector<Edit>>(*rc::gen::inRange<std::size_t>(0, 5), EditGen())) {
    Apply(v.ours, edit, "o", made);
  }
  for (const Edit& edit :
       *rc::gen::container<std::vector<Edit>>(*rc::gen::inRange<std::size_t>(0, 5), EditGen())) {
    Apply(v.theirs, edit, "t", made);
  }
  return v;
}

Keys KeysOf(const RecordMerge& merge, const Keys& ours, const Keys& theirs) {
  Keys keys;
  for (const MergedRecord& record : merge.records) {
    keys.push_back(record.side == MergeSide::kOurs ? ours.at(record.index)
                                                   : theirs.at(record.index));
  }
  return keys;
}

bool Contains(const Keys& keys, const RecordKey& key) {
  return std::find(keys.begin(), keys.end(), key) != keys.end();
}

RC_GTEST_PROP(RecordMerge, WithOneSideAsTheBaseTheOtherSideIsTheResult, ()) {
  const Versions v = GenVersions();
  const RecordMerge to_theirs = MergeRecords(v.ours, v.ours, v.theirs);
  RC_ASSERT(KeysOf(to_theirs, v.ours, v.theirs) == v.theirs);
  const RecordMerge to_ours = MergeRecords(v.theirs, v.ours, v.theirs);
  RC_ASSERT(KeysOf(to_ours, v.ours, v.theirs) == v.ours);
  for (const RecordMerge* merge : {&to_theirs, &to_ours}) {
    RC_ASSERT(merge->summary.kept_twice == 0u);
  }
}

RC_GTEST_PROP(RecordMerge, MergingABookWithItselfChangesNothing, ()) {
  const Versions v = GenVersions();
  const RecordMerge self = MergeRecords(v.ours, v.ours, v.ours);
  RC_ASSERT(KeysOf(self, v.ours, v.ours) == v.ours);
  const RecordMerge same_change = MergeRecords(v.base, v.ours, v.ours);
  RC_ASSERT(KeysOf(same_change, v.ours, v.ours) == v.ours);
  const RecordMerge two_way = MergeRecords(v.ours, v.ours);
  RC_ASSERT(KeysOf(two_way, v.ours, v.ours) == v.ours);
}

// Every record of either side is in the result unless it is a base record the other side
// deleted or changed; each record is there once, and only theirs' records are marked.
RC_GTEST_PROP(RecordMerge, NothingTheOtherSideKeptIsLost, ()) {
  const Versions v = GenVersions();
  const RecordMerge merge = MergeRecords(v.base, v.ours, v.theirs);
  const Keys result = KeysOf(merge, v.ours, v.theirs);
  RC_LOG() << rc::toString(v.base) << " " << rc::toString(v.ours) << " " << rc::toString(v.theirs)
           << " -> " << rc::toString(result) << "\n";
  for (const auto& [side, other] : {std::pair{&v.ours, &v.theirs}, std::pair{&v.theirs, &v.ours}}) {
    for (const RecordKey& key : *side) {
      if (!Contains(v.base, key) || Contains(*other, key)) RC_ASSERT(Contains(result, key));
    }
  }
  RC_ASSERT(std::set<RecordKey>(result.begin(), result.end()).size() == result.size());
  for (const MergedRecord& record : merge.records) {
    RC_ASSERT(!record.conflict || record.side == MergeSide::kTheirs);
  }
  const Keys two_way = KeysOf(MergeRecords(v.ours, v.theirs), v.ours, v.theirs);
  for (const Keys* side : {&v.ours, &v.theirs}) {
    for (const RecordKey& key : *side) RC_ASSERT(Contains(two_way, key));
  }
}

// Changes to distinct records made in any order give the same side, and so the same merge: the
// merge depends on the versions alone, not on how each came about.
RC_GTEST_PROP(RecordMerge, TheResultDoesNotDependOnTheOrderOfEdits, ()) {
  const Versions v = GenVersions();
  RC_PRE(!v.base.empty());
  std::vector<std::size_t> changed = *rc::gen::container<std::vector<std::size_t>>(
      *rc::gen::inRange<std::size_t>(1, v.base.size() + 1),
      rc::gen::inRange<std::size_t>(0, v.base.size()));
  std::sort(changed.begin(), changed.end());
  changed.erase(std::unique(changed.begin(), changed.end()), changed.end());
  std::vector<std::size_t> shuffled = changed;
  std::mt19937 random(*rc::gen::arbitrary<unsigned>());
  std::shuffle(shuffled.begin(), shuffled.end(), random);
  auto edited = [&](const std::vector<std::size_t>& order) {
    Keys keys = v.base;
    for (std::size_t index : order) keys[index] = "o" + keys[index];
    return KeysOf(MergeRecords(v.base, keys, v.theirs), keys, v.theirs);
  };
  RC_ASSERT(edited(changed) == edited(shuffled));
}

}  // namespace
}  // namespace vev::engine
