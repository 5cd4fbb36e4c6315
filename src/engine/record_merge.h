#pragma once

#include <cstddef>
#include <string>
#include <vector>

// Merging two versions of a sequence of records that grew apart from a common one, in the way
// diff3 merges lines: a record is compared as a whole, through a key that stands for all of it.
namespace vev::engine {

// Equal keys mean equal records (title, information, word wrap and text).
using RecordKey = std::string;

enum class MergeSide : unsigned char { kOurs, kTheirs };

// One record of a merge's result: which side's record it is, and whether it is the other side's
// version of records that both sides changed differently (it is then kept beside ours).
struct MergedRecord {
  MergeSide side = MergeSide::kOurs;
  std::size_t index = 0;
  bool conflict = false;
  bool operator==(const MergedRecord&) const = default;
};

struct MergeCounts {
  std::size_t added = 0;
  std::size_t deleted = 0;
  std::size_t changed = 0;
  bool operator==(const MergeCounts&) const = default;
};

// What each side brought into the result, and how many of theirs were kept beside ours.
struct MergeSummary {
  MergeCounts ours;
  MergeCounts theirs;
  std::size_t kept_twice = 0;
  bool with_base = true;
};

struct RecordMerge {
  std::vector<MergedRecord> records;
  MergeSummary summary;
};

// Three-way merge over base (the version both sides started from):
// - a record unchanged on both sides stays once, in its place;
// - a change made on one side only (added, deleted, edited, moved) is taken;
// - the same change on both sides is taken once, and records both sides added at the same place
//   are kept, ours first;
// - where both sides changed the same records differently, ours' version comes first and then
//   theirs' new records, marked as conflicts; a base record that one side kept and the other
//   changed or deleted follows the side that changed it. Nothing new on either side is dropped.
RecordMerge MergeRecords(const std::vector<RecordKey>& base, const std::vector<RecordKey>& ours,
                         const std::vector<RecordKey>& theirs);

// Two-way merge without a base: records common to both once, in their order; between them every
// other record of both sides, ours first, theirs marked as conflicts where ours also has records
// in that place.
RecordMerge MergeRecords(const std::vector<RecordKey>& ours, const std::vector<RecordKey>& theirs);

}  // namespace vev::engine
