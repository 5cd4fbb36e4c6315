#include "engine/backup_pruning.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

#include "engine/book_backups.h"

namespace vev::engine {

BackupsRemoved KeepNewestBackupOnly(const std::string& book_path) {
  BackupsRemoved removed;
  std::string folder = BackupFolderOf(book_path);
  folder.pop_back();  // with its '/', a link at the name would be followed
  const std::vector<BackupEntry> backups = ListBackups(book_path);
  if (backups.size() < 2) return removed;
  // The names were listed in a folder of this user's own; each is removed relative to that
  // folder, opened once more without following a link and checked again.
  const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (dir < 0) return removed;
  struct stat st {};
  if (::fstat(dir, &st) != 0 || st.st_uid != ::geteuid()) {
    ::close(dir);
    return removed;
  }
  for (std::size_t i = 1; i < backups.size(); ++i) {
    if (::unlinkat(dir, backups[i].file_name.c_str(), 0) != 0) continue;
    ++removed.count;
    removed.bytes += backups[i].size;
  }
  ::close(dir);
  return removed;
}

}  // namespace vev::engine
