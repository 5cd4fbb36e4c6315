#include "engine/identity_merge.h"

#include <unordered_map>
#include <unordered_set>

namespace vev::engine {
namespace {

using IdMap = std::unordered_map<RecordId, std::size_t, RecordIdHash>;
using DeletedMap = std::unordered_map<RecordId, DeletedRecordEntry, RecordIdHash>;

IdMap IndexOf(const MergeInput& side) {
  IdMap at;
  for (std::size_t i = 0; i < side.records.size(); ++i) at.emplace(side.records[i].identity.id, i);
  return at;
}

DeletedMap DeletedOf(const MergeInput& side) {
  DeletedMap deleted;
  for (const DeletedRecordEntry& entry : side.deleted) deleted[entry.id] = entry;
  return deleted;
}

// The other side still has the version that was deleted (or the one before it).
bool DeletedUnchanged(const DeletedRecordEntry& deletion, VersionHash version) {
  return version == deletion.version || (deletion.previous != 0 && version == deletion.previous);
}

class Planner {
 public:
  Planner(const MergeInput& ours, const MergeInput& theirs)
      : ours_(ours),
        theirs_(theirs),
        ours_at_(IndexOf(ours)),
        theirs_at_(IndexOf(theirs)),
        ours_deleted_(DeletedOf(ours)),
        theirs_deleted_(DeletedOf(theirs)),
        after_(ours.records.size()) {}

  IdentityMerge Run(std::int64_t now) {
    for (std::size_t i = 0; i < ours_.records.size(); ++i) PlanOurs(i);
    for (std::size_t j = 0; j < theirs_.records.size(); ++j) PlanTheirsOnly(j);
    IdentityMerge merge;
    merge.summary = summary_;
    const OrderStamp& ours_order = ours_.order;
    const OrderStamp& theirs_order = theirs_.order;
    // Whose arrangement of the records stands: theirs when it was made from ours (ours' records
    // were not moved since), else ours, which then counts theirs among those it was made from.
    const bool theirs_arranged =
        ours_order.stamp != theirs_order.stamp && theirs_order.Had(ours_order.stamp);
    merge.records = theirs_arranged ? TheirsOrdered() : Ordered();
    const bool ours_arranged = ours_order.stamp != theirs_order.stamp && !theirs_arranged;
    if (!ours_arranged && !OursAsTheyAre(merge.records) && FastForward()) {
      merge.records = TheirsAsTheyAre();
    }
    merge.order = ours_order;
    if (theirs_arranged) {
      merge.order = theirs_order;
    } else if (ours_arranged) {
      merge.order.Remember(theirs_order.stamp);
    }
    merge.deleted = Deletions(merge.records, now);
    return merge;
  }

 private:
  struct Placed {
    PlannedRecord record;
    bool ours_version = false;  // ours' record kept though theirs differs
  };

  void PlanOurs(std::size_t i) {
    const MergeEntry& o = ours_.records[i];
    slots_.push_back({});
    auto found = theirs_at_.find(o.identity.id);
    if (found == theirs_at_.end()) {
      auto deleted = theirs_deleted_.find(o.identity.id);
      if (deleted != theirs_deleted_.end() && DeletedUnchanged(deleted->second, o.version)) {
        ++summary_.theirs.deleted;
        return;  // the slot stays empty: theirs' records after it still follow its place
      }
      ++summary_.ours.added;
      Keep(i, {MergeSide::kOurs, i, false, std::nullopt}, true);
      return;
    }
    const std::size_t j = found->second;
    const MergeEntry& t = theirs_.records[j];
    slot_of_theirs_[j] = i;
    if (o.version == t.version || o.identity.Had(t.version)) {
      if (o.version != t.version) ++summary_.ours.changed;
      Keep(i, {MergeSide::kOurs, i, false, std::nullopt}, o.version != t.version);
      return;
    }
    if (t.identity.Had(o.version)) {
      ++summary_.theirs.changed;
      Keep(i, {MergeSide::kTheirs, j, false, std::nullopt}, false);
      return;
    }
    // Changed on both sides: theirs' version is kept beside ours', and ours' remembers it, so
    // that a later merge with theirs (or with this result) finds nothing new in it.
    RecordIdentity remembered = o.identity;
    remembered.Remember(t.version);
    ++summary_.ours.changed;
    Keep(i, {MergeSide::kOurs, i, false, remembered}, true);
    const RecordId beside = ConflictRecordId(o.identity.id, t.version);
    if (ours_at_.contains(beside) || ours_deleted_.contains(beside) ||
        theirs_at_.contains(beside)) {
      return;
    }
    RecordIdentity identity{beside, t.identity.changed, t.identity.text_hash, {}};
    slots_[i].push_back({{MergeSide::kTheirs, j, true, identity}, false});
    ++summary_.kept_twice;
  }

  void Keep(std::size_t i, PlannedRecord record, bool ours_version) {
    slots_[i].push_back({std::move(record), ours_version});
  }

  void PlanTheirsOnly(std::size_t j) {
    const MergeEntry& t = theirs_.records[j];
    if (ours_at_.contains(t.identity.id)) return;
    auto deleted = ours_deleted_.find(t.identity.id);
    if (deleted != ours_deleted_.end() && DeletedUnchanged(deleted->second, t.version)) {
      ++summary_.ours.deleted;
      return;
    }
    ++summary_.theirs.added;
    // After the nearest record before it in theirs that the result has.
    std::vector<Placed>* list = &front_;
    for (std::size_t k = j; k-- > 0;) {
      if (auto slot = slot_of_theirs_.find(k); slot != slot_of_theirs_.end()) {
        list = &after_[slot->second];
        break;
      }
      if (auto inserted = inserted_in_.find(k); inserted != inserted_in_.end()) {
        list = inserted->second;
        break;
      }
    }
    list->push_back({{MergeSide::kTheirs, j, false, std::nullopt}, false});
    inserted_in_[j] = list;
  }

  std::vector<PlannedRecord> Ordered() const {
    std::vector<PlannedRecord> records;
    for (const Placed& p : front_) records.push_back(p.record);
    for (std::size_t i = 0; i < slots_.size(); ++i) {
      for (const Placed& p : slots_[i]) records.push_back(p.record);
      for (const Placed& p : after_[i]) records.push_back(p.record);
    }
    return records;
  }

  // The same records in theirs' order: each record theirs has where theirs has it (with the
  // version kept beside it), and ours' own records after the record they follow in ours.
  std::vector<PlannedRecord> TheirsOrdered() const {
    std::vector<std::vector<PlannedRecord>> at(theirs_.records.size());
    std::vector<std::vector<PlannedRecord>> ours_after(theirs_.records.size());
    std::vector<PlannedRecord> ours_front;
    std::vector<std::size_t> theirs_of_ours(ours_.records.size(), kNone);
    for (const auto& [j, i] : slot_of_theirs_) theirs_of_ours[i] = j;
    std::size_t anchor = kNone;
    // A group of ours' record i (with the version kept beside it), or theirs' new records (i is
    // kNone), each of which stands at its own place in theirs.
    const auto place = [&](const std::vector<Placed>& group, std::size_t i) {
      for (const Placed& p : group) {
        if (i == kNone) {
          at[p.record.index].push_back(p.record);
        } else if (theirs_of_ours[i] != kNone) {
          at[theirs_of_ours[i]].push_back(p.record);
        } else {
          (anchor == kNone ? ours_front : ours_after[anchor]).push_back(p.record);
        }
      }
    };
    place(front_, kNone);
    for (std::size_t i = 0; i < slots_.size(); ++i) {
      place(slots_[i], i);
      if (theirs_of_ours[i] != kNone) anchor = theirs_of_ours[i];
      place(after_[i], kNone);
    }
    std::vector<PlannedRecord> records = std::move(ours_front);
    for (std::size_t j = 0; j < at.size(); ++j) {
      records.insert(records.end(), at[j].begin(), at[j].end());
      records.insert(records.end(), ours_after[j].begin(), ours_after[j].end());
    }
    return records;
  }

  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

  // The result is theirs, record for record: nothing of ours is newer or only ours.
  bool FastForward() const {
    if (summary_.kept_twice > 0) return false;
    std::size_t count = front_.size();
    for (std::size_t i = 0; i < slots_.size(); ++i) {
      for (const Placed& p : slots_[i]) {
        if (p.ours_version || p.record.identity) return false;
      }
      count += slots_[i].size() + after_[i].size();
    }
    return count == theirs_.records.size();
  }

  bool OursAsTheyAre(const std::vector<PlannedRecord>& records) const {
    if (records.size() != ours_.records.size()) return false;
    for (std::size_t i = 0; i < records.size(); ++i) {
      if (records[i].side != MergeSide::kOurs || records[i].index != i || records[i].identity) {
        return false;
      }
    }
    return true;
  }

  std::vector<PlannedRecord> TheirsAsTheyAre() const {
    std::vector<PlannedRecord> records;
    for (std::size_t j = 0; j < theirs_.records.size(); ++j) {
      records.push_back({MergeSide::kTheirs, j, false, std::nullopt});
    }
    return records;
  }

  // Both sides' deletions, less the records the result has.
  std::vector<DeletedRecordEntry> Deletions(const std::vector<PlannedRecord>& records,
                                            std::int64_t now) const {
    std::unordered_set<RecordId, RecordIdHash> present;
    for (const PlannedRecord& r : records) {
      const MergeInput& side = r.side == MergeSide::kOurs ? ours_ : theirs_;
      present.insert(r.identity ? r.identity->id : side.records[r.index].identity.id);
    }
    std::vector<DeletedRecordEntry> deleted;
    for (const MergeInput* side : {&ours_, &theirs_}) {
      for (const DeletedRecordEntry& entry : side->deleted) {
        if (!present.contains(entry.id)) deleted.push_back(entry);
      }
    }
    return PrunedDeletions(std::move(deleted), now);
  }

  const MergeInput& ours_;
  const MergeInput& theirs_;
  const IdMap ours_at_;
  const IdMap theirs_at_;
  const DeletedMap ours_deleted_;
  const DeletedMap theirs_deleted_;
  std::vector<std::vector<Placed>> slots_;  // per ours record: it (or theirs' version), a conflict
  std::vector<std::vector<Placed>> after_;  // per ours record: theirs' new records after it
  std::vector<Placed> front_;               // theirs' new records before any shared one
  std::unordered_map<std::size_t, std::size_t> slot_of_theirs_;
  std::unordered_map<std::size_t, std::vector<Placed>*> inserted_in_;
  MergeSummary summary_;
};

}  // namespace

IdentityMerge MergeByIdentity(const MergeInput& ours, const MergeInput& theirs, std::int64_t now) {
  return Planner(ours, theirs).Run(now);
}

}  // namespace vev::engine
