// The book folder and the books listed from it.
#include "engine/book_shelf.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <filesystem>

#include "engine/book.h"
#include "engine/book_file.h"
#include "engine/conflict_copies.h"
#include "engine/text_rules.h"

namespace vev::engine {
namespace {

// Refuses book names (without ".vev") that would leave the book folder or that a file name
// cannot carry.
bool IsUsableFileName(std::string_view file_name) {
  if (file_name == "." || file_name == "..") return false;
  // Counted in bytes, with 4 kept for the ".vev" that BeginCreate appends: where NAME_MAX is 255,
  // a name may take 251.
  if (file_name.size() + 4 > NAME_MAX) return false;
  for (char c : file_name) {
    // Where char is signed, bytes from 0x80 up would be negative and pass for control characters,
    // refusing non-ASCII names.
    auto b = static_cast<unsigned char>(c);
    if (c == '/' || c == '\\' || b < 0x20 || b == 0x7F) return false;
  }
  return true;
}

bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// Lets callers join folder and file name directly; an empty folder becomes "./".
std::string WithSlash(std::string folder) {
  if (folder.empty()) folder = ".";
  if (folder.back() != '/') folder += '/';
  return folder;
}

}  // namespace

BookShelf::BookShelf(std::string app_folder) : app_folder_(std::move(app_folder)) {}

std::string BookShelf::ProgramFolder() {
  char buffer[PATH_MAX];
  ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer);
  if (n <= 0) return "./";
  // readlink writes no terminating zero, so the length has to come from n.
  std::string path(buffer, static_cast<std::size_t>(n));
  return path.substr(0, path.rfind('/') + 1);
}

bool BookShelf::Use(std::string folder, std::string_view preferred_file) {
  // Set before the listing, so the shelf moves to this folder even when false is returned.
  folder_ = WithSlash(folder.empty() ? app_folder_ : std::move(folder));
  Scan(folder_);
  if (names_.empty()) return false;
  const auto preferred = std::find(files_.begin(), files_.end(), preferred_file);
  // A conflict copy sorts before its book ("notes.sync-conflict-…" < "notes.vev"), and edits
  // made in it would stay in the copy: a copy is chosen only when nothing else is there.
  chosen_row_ = static_cast<int>(preferred == files_.end()
                                     ? FirstBookNotACopy(files_)
                                     : static_cast<std::size_t>(preferred - files_.begin()));
  return true;
}

bool BookShelf::UseFolderOf(const std::string& path) {
  const std::filesystem::path file(path);
  std::error_code error;
  // The overload with an error code returns false on failure, where the other would throw.
  if (!std::filesystem::is_regular_file(file, error)) return false;
  // A bare "notes.vev" has an empty parent, which WithSlash turns into "./".
  folder_ = WithSlash(file.parent_path().string());
  Scan(folder_);
  const auto listed = std::find(files_.begin(), files_.end(), file.filename().string());
  chosen_row_ = listed == files_.end() ? -1 : static_cast<int>(listed - files_.begin());
  return true;
}

// Fills files_ and names_ in step, so one row means the same book in both. It resets the choice
// because old rows may now point elsewhere; callers choose again afterwards.
void BookShelf::Scan(const std::string& folder) {
  files_ = ListBookFiles(folder);
  names_.clear();
  for (const std::string& file : files_) names_.push_back(NameFromFileName(FileStem(file)));
  chosen_row_ = -1;
}

void BookShelf::Choose(int row) {
  const bool valid = row >= 0 && static_cast<std::size_t>(row) < names_.size();
  chosen_row_ = valid ? row : -1;
}

void BookShelf::ChooseAfterScan(const std::string& path) {
  Scan(folder_);
  // Without a '/', rfind gives npos, and npos + 1 wraps to 0: the whole path is the file name.
  const std::string file_name = path.substr(path.rfind('/') + 1);
  const auto exact = std::find(files_.begin(), files_.end(), file_name);
  if (exact != files_.end()) {
    chosen_row_ = static_cast<int>(exact - files_.begin());
    return;
  }
  const std::string name = NameFromFileName(FileStem(path));
  // The first match in list order wins; with none, the choice stays at the -1 Scan left.
  for (std::size_t i = 0; i < names_.size(); ++i) {
    if (EqualsIgnoringAsciiCase(names_[i], name)) {
      chosen_row_ = static_cast<int>(i);
      return;
    }
  }
}

bool BookShelf::Relist(std::string_view keep_path) {
  // Copied first, as Scan overwrites both. With a.vev and c.vev listed and c.vev chosen (row 1), a
  // new b.vev moves it to row 2.
  const std::vector<std::string> files_before = files_;
  const int row_before = chosen_row_;
  Scan(folder_);
  if (keep_path.starts_with(folder_)) {
    // The rest of a path into a subfolder still holds a '/', so it equals no listed file name and
    // nothing is chosen.
    const std::string_view file = keep_path.substr(folder_.size());
    const auto kept = std::find(files_.begin(), files_.end(), file);
    if (kept != files_.end()) chosen_row_ = static_cast<int>(kept - files_.begin());
  }
  return files_ != files_before || chosen_row_ != row_before;
}

std::string BookShelf::ChosenPath() const {
  return PathOfRow(chosen_row_);
}

std::string BookShelf::PathOfRow(int row) const {
  if (row < 0 || static_cast<std::size_t>(row) >= files_.size()) return folder_ + ".vev";
  return folder_ + files_[static_cast<std::size_t>(row)];
}

Result BookShelf::CreateBookFile(const std::string& path, std::string_view password) const {
  return engine::CreateBookFile(path, password, new_books_strong_, kdf_limits_);
}

// Runs all the steps on the calling thread; a failure in either of the first two leaves the list
// and choice as they were.
Result BookShelf::Create(std::string_view name, std::string_view password) {
  NewBookJob job;
  if (const Result begun = BeginCreate(name, password, job); begun != Result::kOk) return begun;
  const Result created = WriteNewBook(job).result;
  if (created == Result::kOk) FinishCreate(job);
  return created;
}

Result BookShelf::BeginCreate(std::string_view name, std::string_view password,
                              NewBookJob& job) const {
  const std::string trimmed(TrimLowBytes(name));
  if (trimmed.empty()) return Result::kBadName;
  const std::string file_name = FileNameFromName(trimmed);
  if (!IsUsableFileName(file_name)) return Result::kBadName;
  // The job carries the path, password and present settings, so changing the shelf's settings
  // later does not alter a book already begun.
  job = {folder_ + file_name + ".vev", crypto::SecureBytes(password), 0, new_books_strong_,
         kdf_limits_};
  // Told before the costly part; the write refuses a file made meanwhile all the same.
  struct stat st {};
  // lstat does not follow links, so even a link whose target is gone counts as existing.
  if (::lstat(job.path.c_str(), &st) == 0) return Result::kExists;
  return Result::kOk;
}

std::optional<std::string> BookShelf::DeleteChosen() {
  // Taken before Scan, which clears the choice the path is built from. When removal fails, list
  // and choice stay unchanged.
  const std::string path = ChosenPath();
  if (!RemoveFile(path)) return std::nullopt;
  Scan(folder_);
  return path;
}

}  // namespace vev::engine
