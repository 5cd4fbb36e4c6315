#include "engine/merge_base.h"

#include "engine/book.h"
#include "engine/book_backups.h"
#include "engine/book_merge.h"
#include "engine/book_store.h"

namespace vev::engine {

bool FindMergeBase(const std::string& book_path, std::string_view password,
                   const std::vector<RecordKey>& ours, const std::vector<RecordKey>& theirs,
                   Book& base) {
  std::string best;
  std::size_t best_shared = 0;
  for (const BackupEntry& backup : ListBackups(book_path)) {  // newest first
    Book candidate;
    candidate.SetPassword(password);
    BookStore store;
    if (store.Open(candidate, backup.path, /*identify=*/false) != Result::kOk) continue;
    const std::vector<RecordKey> keys = RecordKeysOf(candidate);
    const std::size_t with_ours = SharedRecords(keys, ours);
    const std::size_t with_theirs = SharedRecords(keys, theirs);
    if (with_ours == 0 || with_theirs == 0) continue;
    if (with_ours + with_theirs > best_shared) {
      best_shared = with_ours + with_theirs;
      best = backup.path;
    }
  }
  if (best.empty()) return false;
  base.SetPassword(password);
  BookStore store;
  return store.Open(base, best, /*identify=*/false) == Result::kOk;
}

}  // namespace vev::engine
