#include "engine/record_merge.h"

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <unordered_map>
#include <utility>

namespace vev::engine {
namespace {

using Keys = std::vector<RecordKey>;
using Match = std::pair<std::size_t, std::size_t>;

// A longest common subsequence of a[from_a, to_a) and b[from_b, to_b) by Hunt and Szymanski:
// proportional to the pairs of equal records, which are few when records are mostly unique.
void MatchMiddle(const Keys& a, std::size_t from_a, std::size_t to_a, const Keys& b,
                 std::size_t from_b, std::size_t to_b, std::vector<Match>& out) {
  std::unordered_map<std::string_view, std::vector<std::size_t>> where_in_b;
  for (std::size_t j = to_b; j-- > from_b;) where_in_b[b[j]].push_back(j);  // descending
  struct Node {
    std::size_t i, j;
    std::int64_t previous;
  };
  std::vector<Node> nodes;
  std::vector<std::size_t> ends;        // smallest end in b of a common run of length k + 1
  std::vector<std::int64_t> end_nodes;  // its last node
  for (std::size_t i = from_a; i < to_a; ++i) {
    auto found = where_in_b.find(a[i]);
    if (found == where_in_b.end()) continue;
    for (std::size_t j : found->second) {
      const std::size_t k =
          static_cast<std::size_t>(std::lower_bound(ends.begin(), ends.end(), j) - ends.begin());
      const std::int64_t previous = k == 0 ? -1 : end_nodes[k - 1];
      nodes.push_back({i, j, previous});
      const auto node = static_cast<std::int64_t>(nodes.size() - 1);
      if (k == ends.size()) {
        ends.push_back(j);
        end_nodes.push_back(node);
      } else {
        ends[k] = j;
        end_nodes[k] = node;
      }
    }
  }
  const std::size_t first = out.size();
  for (std::int64_t n = end_nodes.empty() ? -1 : end_nodes.back(); n >= 0;
       n = nodes[static_cast<std::size_t>(n)].previous) {
    out.emplace_back(nodes[static_cast<std::size_t>(n)].i, nodes[static_cast<std::size_t>(n)].j);
  }
  std::reverse(out.begin() + static_cast<std::ptrdiff_t>(first), out.end());
}

// Pairs of equal records of a and b, increasing in both, as many as there can be; the common
// start and end are matched first, since most merges change few records of a long book.
std::vector<Match> CommonRecords(const Keys& a, const Keys& b) {
  std::vector<Match> matches;
  std::size_t head = 0;
  while (head < a.size() && head < b.size() && a[head] == b[head]) {
    matches.emplace_back(head, head);
    ++head;
  }
  std::size_t tail = 0;
  while (tail < a.size() - head && tail < b.size() - head &&
         a[a.size() - 1 - tail] == b[b.size() - 1 - tail]) {
    ++tail;
  }
  MatchMiddle(a, head, a.size() - tail, b, head, b.size() - tail, matches);
  for (std::size_t t = tail; t > 0; --t) matches.emplace_back(a.size() - t, b.size() - t);
  return matches;
}

// Base records [base_begin, base_end) replaced on one side by its records [side_begin, side_end).
struct Hunk {
  std::size_t base_begin, base_end, side_begin, side_end;
  bool Inserts() const { return base_begin == base_end; }
};

std::vector<Hunk> HunksOf(const Keys& base, const Keys& side) {
  std::vector<Hunk> hunks;
  std::vector<Match> matches = CommonRecords(base, side);
  matches.emplace_back(base.size(), side.size());
  std::size_t b = 0;
  std::size_t s = 0;
  for (const auto& [mb, ms] : matches) {
    if (mb > b || ms > s) hunks.push_back({b, mb, s, ms});
    b = mb + 1;
    s = ms + 1;
  }
  return hunks;
}

// Whether hunk touches the same base records as the group [begin, end) of hunks of the other
// side. Insertions touch a range only inside it, or at the same place as other insertions.
bool Overlaps(const Hunk& hunk, std::size_t begin, std::size_t end) {
  if (begin == end) {
    return hunk.Inserts() ? hunk.base_begin == begin
                          : hunk.base_begin < begin && begin < hunk.base_end;
  }
  if (hunk.Inserts()) return begin < hunk.base_begin && hunk.base_begin < end;
  return hunk.base_begin < end && begin < hunk.base_end;
}

void Count(const Hunk& hunk, MergeCounts& counts) {
  const std::size_t removed = hunk.base_end - hunk.base_begin;
  const std::size_t put = hunk.side_end - hunk.side_begin;
  counts.changed += std::min(removed, put);
  counts.added += put - std::min(removed, put);
  counts.deleted += removed - std::min(removed, put);
}

// Keys counted, for "is this record among those".
class KeyBag {
 public:
  void Add(std::string_view key) { ++counts_[key]; }
  bool Has(std::string_view key) const { return Count(key) > 0; }
  std::size_t Count(std::string_view key) const {
    auto found = counts_.find(key);
    return found == counts_.end() ? 0 : found->second;
  }
  // Takes one away; false when there was none.
  bool Take(std::string_view key) {
    auto found = counts_.find(key);
    if (found == counts_.end() || found->second == 0) return false;
    --found->second;
    return true;
  }

 private:
  std::unordered_map<std::string_view, std::size_t> counts_;
};

class ThreeWay {
 public:
  ThreeWay(const Keys& base, const Keys& ours, const Keys& theirs)
      : base_(base),
        ours_(ours),
        theirs_(theirs),
        ours_hunks_(HunksOf(base, ours)),
        theirs_hunks_(HunksOf(base, theirs)) {
    for (const RecordKey& key : base) base_all_.Add(key);
    for (const RecordKey& key : ours) ours_all_.Add(key);
    for (const RecordKey& key : theirs) theirs_all_.Add(key);
  }

  RecordMerge Run() {
    while (next_ours_ < ours_hunks_.size() || next_theirs_ < theirs_hunks_.size()) {
      MergeGroup();
    }
    KeepUnchanged(base_.size());
    TakeOnce();
    return std::move(result_);
  }

 private:
  // The next hunk of either side with all hunks of both sides that touch the same base records.
  void MergeGroup() {
    const bool ours_first = FirstIsOurs();
    const Hunk& first = ours_first ? ours_hunks_[next_ours_] : theirs_hunks_[next_theirs_];
    std::size_t begin = first.base_begin;
    std::size_t end = first.base_end;
    KeepUnchanged(begin);
    const std::size_t ours_from = next_ours_;
    const std::size_t theirs_from = next_theirs_;
    (ours_first ? next_ours_ : next_theirs_)++;
    for (bool grew = true; grew;) {
      grew = false;
      for (auto [hunks, next] :
           {std::pair{&ours_hunks_, &next_ours_}, std::pair{&theirs_hunks_, &next_theirs_}}) {
        if (*next < hunks->size() && Overlaps((*hunks)[*next], begin, end)) {
          begin = std::min(begin, (*hunks)[*next].base_begin);
          end = std::max(end, (*hunks)[*next].base_end);
          ++*next;
          grew = true;
        }
      }
    }
    const Span ours = SpanOf(ours_hunks_, ours_from, next_ours_, begin, end, ours_shift_);
    const Span theirs = SpanOf(theirs_hunks_, theirs_from, next_theirs_, begin, end, theirs_shift_);
    const bool ours_changed = next_ours_ > ours_from;
    const bool theirs_changed = next_theirs_ > theirs_from;
    if (!theirs_changed || (ours_changed && Same(ours, theirs))) {
      Take(MergeSide::kOurs, ours);
      for (std::size_t h = ours_from; h < next_ours_; ++h)
        Count(ours_hunks_[h], result_.summary.ours);
    } else if (!ours_changed) {
      Take(MergeSide::kTheirs, theirs);
      for (std::size_t h = theirs_from; h < next_theirs_; ++h) {
        Count(theirs_hunks_[h], result_.summary.theirs);
      }
    } else {
      for (std::size_t h = ours_from; h < next_ours_; ++h)
        Count(ours_hunks_[h], result_.summary.ours);
      KeepBoth(begin, end, ours, theirs);
    }
    base_done_ = end;
  }

  bool FirstIsOurs() const {
    if (next_theirs_ == theirs_hunks_.size()) return true;
    if (next_ours_ == ours_hunks_.size()) return false;
    const Hunk& ours = ours_hunks_[next_ours_];
    const Hunk& theirs = theirs_hunks_[next_theirs_];
    if (ours.base_begin != theirs.base_begin) return ours.base_begin < theirs.base_begin;
    return ours.Inserts() || !theirs.Inserts();
  }

  struct Span {
    std::size_t begin, end;
  };

  // The records of one side that stand for base records [begin, end), given its hunks
  // [from, to) among them; shift (its records minus base records so far) moves past them.
  static Span SpanOf(const std::vector<Hunk>& hunks, std::size_t from, std::size_t to,
                     std::size_t begin, std::size_t end, std::ptrdiff_t& shift) {
    const auto side_begin = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(begin) + shift);
    for (std::size_t h = from; h < to; ++h) {
      shift += static_cast<std::ptrdiff_t>(hunks[h].side_end - hunks[h].side_begin) -
               static_cast<std::ptrdiff_t>(hunks[h].base_end - hunks[h].base_begin);
    }
    return {side_begin, static_cast<std::size_t>(static_cast<std::ptrdiff_t>(end) + shift)};
  }

  bool Same(Span ours, Span theirs) const {
    return std::equal(ours_.begin() + static_cast<std::ptrdiff_t>(ours.begin),
                      ours_.begin() + static_cast<std::ptrdiff_t>(ours.end),
                      theirs_.begin() + static_cast<std::ptrdiff_t>(theirs.begin),
                      theirs_.begin() + static_cast<std::ptrdiff_t>(theirs.end));
  }

  // Base records up to end that neither side changed, as ours holds them.
  void KeepUnchanged(std::size_t end) {
    for (std::size_t b = base_done_; b < end; ++b) {
      const auto index = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(b) + ours_shift_);
      result_.records.push_back({MergeSide::kOurs, index, false});
    }
    base_done_ = std::max(base_done_, end);
  }

  void Take(MergeSide side, Span span) {
    for (std::size_t i = span.begin; i < span.end; ++i) {
      if (!MovedAwayFrom(side, i)) result_.records.push_back({side, i, false});
    }
  }

  // A base record that one side put in a new place while the other changed or deleted it: the
  // change wins, and the record does not come back at its new place.
  bool MovedAwayFrom(MergeSide side, std::size_t index) const {
    const RecordKey& key = side == MergeSide::kOurs ? ours_[index] : theirs_[index];
    return base_all_.Has(key) && !(side == MergeSide::kOurs ? theirs_all_ : ours_all_).Has(key);
  }

  // A record that both sides hold, put by each in a different place (both moved it, or both
  // added it), is kept once, where ours has it: no record is there more often than on the side
  // that holds it most.
  void TakeOnce() {
    std::unordered_map<std::string_view, std::size_t> left;
    for (const MergedRecord& record : result_.records) {
      if (record.side == MergeSide::kOurs) ++left[ours_[record.index]];
    }
    std::erase_if(result_.records, [&](const MergedRecord& record) {
      if (record.side == MergeSide::kOurs) return false;
      const RecordKey& key = theirs_[record.index];
      std::size_t& kept = left[key];
      if (kept >= std::max(ours_all_.Count(key), theirs_all_.Count(key))) return true;
      ++kept;
      return false;
    });
  }

  // Whether ours changed base records [begin, end) in substance, not only moved them elsewhere.
  bool OursChanged(std::size_t begin, std::size_t end, Span ours) const {
    for (std::size_t i = ours.begin; i < ours.end; ++i) {
      if (!base_all_.Has(ours_[i])) return true;
    }
    for (std::size_t b = begin; b < end; ++b) {
      if (!ours_all_.Has(base_[b])) return true;
    }
    return false;
  }

  // Both sides changed base records [begin, end) differently (or both added records here).
  void KeepBoth(std::size_t begin, std::size_t end, Span ours, Span theirs) {
    KeyBag base_bag;
    for (std::size_t b = begin; b < end; ++b) base_bag.Add(base_[b]);
    KeyBag theirs_bag;
    for (std::size_t i = theirs.begin; i < theirs.end; ++i) theirs_bag.Add(theirs_[i]);
    KeyBag ours_bag;
    for (std::size_t i = ours.begin; i < ours.end; ++i) {
      // A base record ours kept but theirs changed or deleted follows theirs.
      if ((base_bag.Has(ours_[i]) && !theirs_bag.Has(ours_[i])) ||
          MovedAwayFrom(MergeSide::kOurs, i)) {
        ++result_.summary.theirs.deleted;
        continue;
      }
      ours_bag.Add(ours_[i]);
      result_.records.push_back({MergeSide::kOurs, i, false});
    }
    const bool conflict = begin != end && OursChanged(begin, end, ours);
    for (std::size_t i = theirs.begin; i < theirs.end; ++i) {
      // The same record on both sides once; a base record theirs kept but ours changed or
      // deleted follows ours.
      if (ours_bag.Take(theirs_[i]) || base_bag.Has(theirs_[i]) ||
          MovedAwayFrom(MergeSide::kTheirs, i)) {
        continue;
      }
      result_.records.push_back({MergeSide::kTheirs, i, conflict});
      if (!conflict) {
        ++result_.summary.theirs.added;
      } else {
        ++result_.summary.kept_twice;
      }
    }
  }

  const Keys& base_;
  const Keys& ours_;
  const Keys& theirs_;
  std::vector<Hunk> ours_hunks_;
  std::vector<Hunk> theirs_hunks_;
  std::size_t next_ours_ = 0;
  std::size_t next_theirs_ = 0;
  std::ptrdiff_t ours_shift_ = 0;
  std::ptrdiff_t theirs_shift_ = 0;
  std::size_t base_done_ = 0;
  KeyBag base_all_;
  KeyBag ours_all_;
  KeyBag theirs_all_;
  RecordMerge result_;
};

}  // namespace

RecordMerge MergeRecords(const Keys& base, const Keys& ours, const Keys& theirs) {
  return ThreeWay(base, ours, theirs).Run();
}

RecordMerge MergeRecords(const Keys& ours, const Keys& theirs) {
  RecordMerge merge;
  merge.summary.with_base = false;
  std::vector<Match> matches = CommonRecords(ours, theirs);
  matches.emplace_back(ours.size(), theirs.size());
  std::size_t o = 0;
  std::size_t t = 0;
  for (const auto& [mo, mt] : matches) {
    for (std::size_t i = o; i < mo; ++i) merge.records.push_back({MergeSide::kOurs, i, false});
    for (std::size_t i = t; i < mt; ++i) {
      merge.records.push_back({MergeSide::kTheirs, i, mo > o});
    }
    merge.summary.ours.added += mo - o;
    (mo > o ? merge.summary.kept_twice : merge.summary.theirs.added) += mt - t;
    if (mo < ours.size()) merge.records.push_back({MergeSide::kOurs, mo, false});
    o = mo + 1;
    t = mt + 1;
  }
  return merge;
}

}  // namespace vev::engine
