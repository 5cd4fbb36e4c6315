#pragma once

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

// Earlier versions of a book, kept in the subfolder ".veltrax-backups" of its folder as
// NAME.YYYYMMDDTHHMMSSZ.vev in UTC (NAME.YYYYMMDDTHHMMSSZ-N.vev when that name is taken; earlier
// versions of the program named them NAME.YYYYMMDD-HHMMSS.vev in local time, and those are still
// listed), the newest kBackupsKept of each book. A backup holds the bytes of the book file, so it
// is as enciphered as the book, and it is readable by its owner only. The folder is used only
// when it is a real folder of this user; every file in it is reached relative to the open folder.
namespace vev::engine {

inline constexpr const char* kBackupFolderName = ".veltrax-backups";
inline constexpr std::size_t kBackupsKept = 10;

struct BackupEntry {
  std::string path;
  std::string file_name;
  std::time_t time = 0;  // the save that replaced this version, as its name says
  std::int64_t size = 0;
};

// Why a save kept no backup.
enum class NoBackup {
  kFolderIsLink,  // .veltrax-backups is a symbolic link
  kNotAFolder,    // .veltrax-backups is a file, not a folder
  kNotOwned,      // .veltrax-backups belongs to another user
  kCannotWrite,   // the folder takes no new file (read-only, full, or no links nor room)
};

// The backups folder of the book at book_path, ending in '/'.
std::string BackupFolderOf(const std::string& book_path);

struct BackupMade {
  std::string path;
  std::string file_name;
  bool linked = false;  // the backup is the book's own file under a second name
};

// The backups folder of one book, open while this lives.
class BookBackups {
 public:
  explicit BookBackups(const std::string& book_path);
  ~BookBackups();
  BookBackups(const BookBackups&) = delete;
  BookBackups& operator=(const BookBackups&) = delete;

  // Keeps the book file open as book_fd in the backups folder (made when missing), then removes
  // the oldest of this book's backups beyond kBackupsKept. A file readable by its owner only is
  // linked there, for a save about to put a new file in the book's place: nothing is copied. Any
  // other file is cloned where the file system can (sharing the book's blocks), else copied,
  // into a file readable by its owner only. Nothing
  // when no backup could be made; why() then says why.
  [[nodiscard]] std::optional<BackupMade> BackUp(int book_fd, std::time_t now);
  NoBackup why() const { return why_; }
  // Removes a backup that BackUp made.
  void Remove(const BackupMade& made);
  // This book's backups, newest first.
  std::vector<BackupEntry> List();
  // Removes the temporary files that killed writers of this book's backups left in a usable
  // backups folder (see RemoveStaleTempFiles).
  void RemoveStaleTempFiles();

 private:
  bool OpenFolder(bool create);
  void RemoveOldest(const std::string& identity, const std::string& made, std::time_t now);

  std::string folder_;
  std::string stem_;
  int dir_ = -1;
  NoBackup why_ = NoBackup::kCannotWrite;
};

// The backups of the book at book_path, newest first.
std::vector<BackupEntry> ListBackups(const std::string& book_path);

}  // namespace vev::engine
