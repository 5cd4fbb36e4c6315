#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace vev::engine {

// The language of the names this program gives its own conflict copies: the window's, so that a
// user reads them in the language the window speaks. Both kinds are recognised in either.
enum class CopyNameLanguage { kChinese, kEnglish };

// Whether file_name is a conflict copy of the book named book_file_name that a sync program (or
// this one) set aside beside it, such as NAME.sync-conflict-YYYYMMDD-HHMMSS-DEVICE.vev
// (Syncthing), NAME (conflicted copy [USER ]YYYY-MM-DD HHMMSS).vev or NAME_conflict-...vev
// (Nextcloud, ownCloud), NAME (HOST's conflicted copy YYYY-MM-DD).vev (Dropbox, also in French
// and Spanish), NAME (conflict_on_YYYY-MM-DD).vev (Unison), NAME.vev.conflict1 or NAME.vev..path1
// (rclone bisync), NAME (冲突 YYYY-MM-DD HHMMSS).vev or NAME (conflict YYYY-MM-DD HHMMSS).vev.
// Names are UTF-8, as the file system holds them.
bool IsConflictCopyName(std::string_view file_name, std::string_view book_file_name);

// Whether file_name has the name of a conflict copy of any book, whether that book is there or not.
bool IsAnyConflictCopyName(std::string_view file_name);

// Where in file_names the first lies that is not named as a conflict copy; 0 when every one is.
std::size_t FirstBookNotACopy(const std::vector<std::string>& file_names);

// The conflict copies beside the book at book_path (regular files only), sorted by name.
std::vector<std::string> ConflictCopiesOf(const std::string& book_path);

// Moves a merged conflict copy into the backups folder of the book at book_path, so that it is
// kept but no longer beside the book; false (the copy stays) when the folder is not a real
// folder of this user or the name is taken there.
bool MoveIntoBackups(const std::string& copy_path, const std::string& book_path);

}  // namespace vev::engine
