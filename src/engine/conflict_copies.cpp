/*
 * Recognises conflict copies of a book by file name alone, lists those lying beside it and moves
 * one into the backups folder. The name tests cut a file name into a stem and a tail and hand the
 * tail to one pair of patterns; with a known book the cut is fixed, otherwise each possible cut is
 * tried. Only the listing and the move touch the disk, and no state is kept between calls.
 */
#include "engine/conflict_copies.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <regex>

#include "engine/book_backups.h"

namespace vev::engine {
namespace {

// Without a slash the result is "./" and not empty, so that opendir gets a real folder and names
// can be appended directly.
std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string("./") : path.substr(0, slash + 1);
}

std::string FileNameOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Whether tail, what follows a book's name without .vev, is the mark of a conflict copy.
bool IsConflictMark(std::string_view tail) {
  // Marks put before the extension: NAME<mark>.vev.
  static const std::regex kBeforeExtension(
      R"(^(\.sync-conflict-\d{8}-\d{6}-[A-Z0-9]{7})"                        // Syncthing
      R"(| \(conflicted copy ([^()]+ )?\d{4}-\d{2}-\d{2} \d{6}\))"          // Nextcloud, ownCloud
      R"(|_conflict-([^()]+-)?\d{8}-\d{6})"                                 // their older clients
      R"(| \([^()]+'s conflicted copy \d{4}-\d{2}-\d{2}( \(\d+\))?\))"      // Dropbox
      R"(| \([^()]*[Cc]opie en conflit[^()]* \d{4}-\d{2}-\d{2}[^()]*\))"    // Dropbox, French
      R"(| \([^()]*[Cc]opia en conflicto[^()]* \d{4}-\d{2}-\d{2}[^()]*\))"  // Dropbox, Spanish
      R"(| \(conflict( #\d+)?_on_\d{4}-\d{2}-\d{2}(_was_deleted)?\))"       // Unison
      R"(| \(copy: conflict( #\d+)? on \d{4}-\d{2}-\d{2}\))"                // older Unison
      R"(|\.conflict\d+|\.\.path[12])"  // rclone bisync with --suffix-keep-extension
      R"(| \((conflict|)"
      "\xE5\x86\xB2\xE7\xAA\x81"  // 冲突: this program's own
      R"() \d{4}-\d{2}-\d{2} \d{6}\))\.vev$)");
  // Marks put after the whole name: NAME.vev<mark>, rclone bisync's (..path1 before v1.66).
  static const std::regex kAfterExtension(R"(^\.vev(\.conflict\d+|\.\.path[12])$)");
  // std::regex_match takes no string_view, hence the copy. It has to match the whole tail, not a
  // part of it.
  const std::string text(tail);
  return std::regex_match(text, kBeforeExtension) || std::regex_match(text, kAfterExtension);
}

}  // namespace

// For notes.vev the stem is notes: notes.conflict1.vev leaves .conflict1.vev, which is a mark,
// while the other book notes2.vev leaves 2.vev, which is none. A name as long as the book's, the
// book itself included, is refused early.
bool IsConflictCopyName(std::string_view file_name, std::string_view book_file_name) {
  if (!book_file_name.ends_with(".vev")) return false;
  const std::string_view stem = book_file_name.substr(0, book_file_name.size() - 4);
  if (!file_name.starts_with(stem) || file_name.size() == book_file_name.size()) return false;
  return IsConflictMark(file_name.substr(stem.size()));
}

// Starts at 1 because a name must stand before the mark. In "my notes.conflict1.vev" the cut at
// the space (2) fails and the one at the dot (8) matches.
bool IsAnyConflictCopyName(std::string_view file_name) {
  // Every mark begins with one of these, which no byte of a multibyte character is.
  for (std::size_t i = 1; i < file_name.size(); ++i) {
    const char c = file_name[i];
    if ((c == ' ' || c == '.' || c == '_') && IsConflictMark(file_name.substr(i))) return true;
  }
  return false;
}

// An empty list gives 0 too, so the caller must check for that before using the result as an
// index.
std::size_t FirstBookNotACopy(const std::vector<std::string>& file_names) {
  const auto book =
      std::find_if_not(file_names.begin(), file_names.end(),
                       [](const std::string& name) { return IsAnyConflictCopyName(name); });
  return book == file_names.end() ? 0 : static_cast<std::size_t>(book - file_names.begin());
}

std::vector<std::string> ConflictCopiesOf(const std::string& book_path) {
  std::vector<std::string> copies;
  const std::string folder = FolderOf(book_path);
  const std::string book_name = FileNameOf(book_path);
  DIR* dir = ::opendir(folder.c_str());
  // A folder that cannot be opened looks the same to the caller as one without copies.
  if (dir == nullptr) return copies;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (!IsConflictCopyName(name, book_name)) continue;
    struct stat st {};
    // Looked up relative to the open folder and without following links, so a symbolic link named
    // like a copy is left out.
    if (::fstatat(::dirfd(dir), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISREG(st.st_mode)) {
      copies.push_back(folder + name);
    }
  }
  ::closedir(dir);
  // readdir promises no order.
  std::sort(copies.begin(), copies.end());
  return copies;
}

bool MoveIntoBackups(const std::string& copy_path, const std::string& book_path) {
  const std::string folder = BackupFolderOf(book_path);
  struct stat st {};
  if (::lstat(folder.c_str(), &st) != 0) {
    // The second lstat fills st for the folder just made, so the check below covers new and
    // existing folders alike.
    if (::mkdir(folder.c_str(), 0700) != 0 || ::lstat(folder.c_str(), &st) != 0) return false;
  }
  if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) return false;
  const std::string target = folder + FileNameOf(copy_path);
  // RENAME_NOREPLACE makes the test for a taken name and the move one step, so a file already kept
  // there is not overwritten.
  return ::renameat2(AT_FDCWD, copy_path.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0;
}

}  // namespace vev::engine
