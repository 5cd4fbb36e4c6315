#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace vev::engine {

struct BackupsRemoved {
  std::size_t count = 0;
  std::int64_t bytes = 0;
};

// Removes every backup of the book at book_path but the newest, as BookBackups::List names and
// orders them (only this book's backups in a backups folder of this user's own): how many went
// and the bytes they held.
[[nodiscard]] BackupsRemoved KeepNewestBackupOnly(const std::string& book_path);

}  // namespace vev::engine
