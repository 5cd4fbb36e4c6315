#include "engine/merge_base.h"

#include <cstdint>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "engine/book.h"
#include "engine/book_backups.h"
#include "engine/book_merge.h"
#include "engine/book_store.h"

namespace vev::engine {
namespace {

// How many records of a backup each side still has, and how many of them a side lacks.
struct BaseScore {
  std::size_t with_ours = 0;
  std::size_t with_theirs = 0;
  std::size_t lacking = 0;  // records of the backup that one side or both lack
  // Records a side has count for the backup, records a side lacks against it: a backup that
  // holds a record one side added after the other split off is no better than the version
  // before it, which is the one both started from. Then fewer that a side lacks.
  bool operator>(const BaseScore& o) const {
    const auto net = [](const BaseScore& s) {
      return static_cast<std::int64_t>(s.with_ours + s.with_theirs) -
             static_cast<std::int64_t>(s.lacking);
    };
    return net(*this) != net(o) ? net(*this) > net(o) : lacking < o.lacking;
  }
};

BaseScore ScoreOf(const std::vector<RecordKey>& backup, const std::vector<RecordKey>& ours,
                  const std::vector<RecordKey>& theirs) {
  std::unordered_map<std::string_view, std::pair<std::size_t, std::size_t>> counts;
  for (const RecordKey& key : ours) ++counts[key].first;
  for (const RecordKey& key : theirs) ++counts[key].second;
  BaseScore score;
  for (const RecordKey& key : backup) {
    auto& [in_ours, in_theirs] = counts[key];
    const bool here = in_ours > 0;
    const bool there = in_theirs > 0;
    if (here) {
      --in_ours;
      ++score.with_ours;
    }
    if (there) {
      --in_theirs;
      ++score.with_theirs;
    }
    if (!here || !there) ++score.lacking;
  }
  return score;
}

}  // namespace

bool FindMergeBase(const std::string& book_path, std::string_view password,
                   const std::vector<RecordKey>& ours, const std::vector<RecordKey>& theirs,
                   Book& base) {
  std::string best;
  BaseScore best_score;
  for (const BackupEntry& backup : ListBackups(book_path)) {  // newest first
    Book candidate;
    candidate.SetPassword(password);
    BookStore store;
    if (store.Open(candidate, backup.path, /*identify=*/false) != Result::kOk) continue;
    const BaseScore score = ScoreOf(RecordKeysOf(candidate), ours, theirs);
    if (score.with_ours == 0 || score.with_theirs == 0) continue;
    if (best.empty() || score > best_score) {
      best_score = score;
      best = backup.path;
    }
  }
  if (best.empty()) return false;
  base.SetPassword(password);
  BookStore store;
  return store.Open(base, best, /*identify=*/false) == Result::kOk;
}

}  // namespace vev::engine
