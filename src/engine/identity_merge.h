#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "engine/record_identity.h"
#include "engine/record_merge.h"

// Merging two versions of a book whose records carry identities: records are matched by
// identity wherever each side moved them, and a side whose version of a record is among the
// other's earlier versions is only behind. No common earlier version is needed.
namespace vev::engine {

// A record of one side as the merge sees it: its identity (with its earlier versions) and the
// version its content has now.
struct MergeEntry {
  RecordIdentity identity;
  VersionHash version = 0;
};

struct MergeInput {
  std::vector<MergeEntry> records;
  std::vector<DeletedRecordEntry> deleted;
  OrderStamp order;
};

// A record of the result: which side's record it is, whether it is theirs' version of a record
// both changed (kept beside ours', titled as a conflict), and the identity it is to carry when
// that differs from the one it has.
struct PlannedRecord {
  MergeSide side = MergeSide::kOurs;
  std::size_t index = 0;
  bool conflict = false;
  std::optional<RecordIdentity> identity;
};

struct IdentityMerge {
  std::vector<PlannedRecord> records;
  std::vector<DeletedRecordEntry> deleted;  // what the result remembers, pruned at now
  OrderStamp order;                         // the result's arrangement
  MergeSummary summary;
};

// - a record both sides have: the side whose version is newer (the other's is among its earlier
//   ones); when both changed it differently, ours' stays and theirs' follows it, with an identity
//   derived from the record and theirs' version (once: not again when ours already has it, or
//   deleted it);
// - deleted on one side: deleted when the other side still has the version that was deleted,
//   kept when it changed it since;
// - on one side only otherwise: kept; theirs' new records follow the record they follow there.
// Ours' order stands, unless theirs' records were moved since they had ours' arrangement (then
// theirs' order, ours' own records after the record they follow in ours), or the result is
// theirs record for record (ours was only behind, and not moved).
IdentityMerge MergeByIdentity(const MergeInput& ours, const MergeInput& theirs, std::int64_t now);

}  // namespace vev::engine
