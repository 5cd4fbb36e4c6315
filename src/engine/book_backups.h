#pragma once

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

// Earlier versions of a book, kept in the subfolder ".veltrax-backups" of its folder as
// NAME.YYYYMMDD-HHMMSS.vev (NAME.YYYYMMDD-HHMMSS-N.vev when that name is taken), the newest
// kBackupsKept per book. A backup holds the bytes of the book file, so it is as enciphered as the
// book, and it is readable by its owner only.
namespace vev::engine {

inline constexpr const char* kBackupFolderName = ".veltrax-backups";
inline constexpr std::size_t kBackupsKept = 10;

struct BackupEntry {
  std::string path;
  std::string file_name;
  std::time_t time = 0;  // local time of the save that replaced this version
  std::int64_t size = 0;
};

// The backups folder of the book at book_path, ending in '/'.
std::string BackupFolderOf(const std::string& book_path);

struct BackupMade {
  std::string path;
  bool linked = false;  // the backup is the book's own file under a second name
};

// Keeps the book file open as book_fd in the backups folder, then removes the oldest backups
// beyond kBackupsKept. A file readable by its owner only is linked there, for a save about to
// put a new file in the book's place: nothing is copied. Any other file is copied (read from its
// start) into a file readable by its owner only. Nothing when no backup could be made.
[[nodiscard]] std::optional<BackupMade> BackUpBook(const std::string& book_path, int book_fd,
                                                   std::time_t now);

// The backups of the book at book_path, newest first.
std::vector<BackupEntry> ListBackups(const std::string& book_path);

}  // namespace vev::engine
