#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

// Earlier versions of a book, kept in the subfolder ".veltrax-backups" of its folder as
// NAME.YYYYMMDD-HHMMSS.vev (NAME.YYYYMMDD-HHMMSS-N.vev when that name is taken), the newest
// kBackupsKept per book. A backup is a copy of the book file, so it is as enciphered as the book.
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

// Copies the book file (open as book_fd, read from its start) into the backups folder, made
// readable by its owner only, then removes the oldest backups beyond kBackupsKept. True when the
// copy was written.
[[nodiscard]] bool BackUpBook(const std::string& book_path, int book_fd, std::time_t now);

// The backups of the book at book_path, newest first.
std::vector<BackupEntry> ListBackups(const std::string& book_path);

}  // namespace vev::engine
