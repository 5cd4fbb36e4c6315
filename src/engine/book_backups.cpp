#include "engine/book_backups.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <string_view>

#include "engine/book_file.h"

namespace vev::engine {
namespace {

constexpr std::size_t kStampLength = 15;  // YYYYMMDD-HHMMSS
constexpr std::size_t kCopyChunk = 1 << 16;

std::string StemOf(const std::string& book_path) {
  std::string name = book_path.substr(book_path.rfind('/') + 1);
  if (name.ends_with(".vev")) name.resize(name.size() - 4);
  return name;
}

std::string Stamp(std::time_t time) {
  std::tm local{};
  ::localtime_r(&time, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
  return text;
}

bool IsDigits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The stamp and number of a backup of the book stem, or nothing when file_name is none.
struct Parsed {
  std::string stamp;
  int number = 1;
};
std::optional<Parsed> ParseBackupName(std::string_view file_name, const std::string& stem) {
  if (!file_name.ends_with(".vev") || !file_name.starts_with(stem + ".")) return std::nullopt;
  std::string_view rest = file_name.substr(stem.size() + 1);
  rest.remove_suffix(4);
  Parsed parsed;
  if (rest.size() > kStampLength) {
    const std::string_view number = rest.substr(kStampLength);
    if (number[0] != '-' || !IsDigits(number.substr(1))) return std::nullopt;
    std::from_chars(number.data() + 1, number.data() + number.size(), parsed.number);
    rest = rest.substr(0, kStampLength);
  }
  if (rest.size() != kStampLength || rest[8] != '-' || !IsDigits(rest.substr(0, 8)) ||
      !IsDigits(rest.substr(9))) {
    return std::nullopt;
  }
  parsed.stamp = rest;
  return parsed;
}

std::time_t TimeOfStamp(const std::string& stamp) {
  std::tm local{};
  if (::strptime(stamp.c_str(), "%Y%m%d-%H%M%S", &local) == nullptr) return 0;
  local.tm_isdst = -1;
  return std::mktime(&local);
}

bool CopyFrom(int fd, FileSink& sink) {
  if (::lseek(fd, 0, SEEK_SET) != 0) return false;
  std::string buffer(kCopyChunk, '\0');
  for (;;) {
    const ssize_t n = ::read(fd, buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) return true;
    if (!sink.Write(std::string_view(buffer.data(), static_cast<std::size_t>(n)))) return false;
  }
}

// Linking keeps the guarantee that backups are private only for a file that already is, and
// ours: the link shares the file's owner and mode.
bool LinkableAsBackup(int fd) {
  struct stat st {};
  return ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
         (st.st_mode & 077) == 0;
}

// Links the open file itself, not whatever its path names by now, under path. Its bytes go to
// disk first: the link is then a backup as lasting as a copy would be.
CreateOutcome LinkAs(int fd, const std::string& path) {
  if (::fsync(fd) != 0) return CreateOutcome::kFailed;
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0) {
    return CreateOutcome::kCreated;
  }
  return errno == EEXIST ? CreateOutcome::kExists : CreateOutcome::kFailed;
}

CreateOutcome CopyAs(int fd, const std::string& path) {
  return CreateNewFileWith(
      path, [fd](FileSink& sink) { return CopyFrom(fd, sink); }, 0600);
}

void SyncFolderOf(const std::string& path) {
  const int dir =
      ::open(path.substr(0, path.rfind('/') + 1).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return;
  ::fsync(dir);
  ::close(dir);
}

struct Found {
  BackupEntry entry;
  Parsed parsed;
};

std::vector<Found> FindBackups(const std::string& book_path) {
  std::vector<Found> found;
  const std::string folder = BackupFolderOf(book_path);
  const std::string stem = StemOf(book_path);
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return found;
  while (const dirent* entry = ::readdir(dir)) {
    std::optional<Parsed> parsed = ParseBackupName(entry->d_name, stem);
    if (!parsed) continue;
    Found backup{{folder + entry->d_name, entry->d_name, TimeOfStamp(parsed->stamp), 0}, *parsed};
    struct stat st {};
    if (::stat(backup.entry.path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    backup.entry.size = st.st_size;
    found.push_back(std::move(backup));
  }
  ::closedir(dir);
  std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
    if (a.parsed.stamp != b.parsed.stamp) return a.parsed.stamp > b.parsed.stamp;
    return a.parsed.number > b.parsed.number;
  });
  return found;
}

}  // namespace

std::string BackupFolderOf(const std::string& book_path) {
  const std::size_t slash = book_path.rfind('/');
  const std::string folder = slash == std::string::npos ? "" : book_path.substr(0, slash + 1);
  return folder + kBackupFolderName + "/";
}

std::optional<BackupMade> BackUpBook(const std::string& book_path, int book_fd, std::time_t now) {
  const std::string folder = BackupFolderOf(book_path);
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return std::nullopt;
  const std::string stamp = Stamp(now);
  const std::string base = folder + StemOf(book_path) + "." + stamp;
  // After the newest of this second, never in a gap that rotation left.
  int first = 1;
  for (const Found& found : FindBackups(book_path)) {
    if (found.parsed.stamp == stamp) first = std::max(first, found.parsed.number + 1);
  }
  bool link = LinkableAsBackup(book_fd);
  std::optional<BackupMade> made;
  for (int number = first; number < first + 1000 && !made; ++number) {
    const std::string path = base + (number == 1 ? "" : "-" + std::to_string(number)) + ".vev";
    CreateOutcome outcome = link ? LinkAs(book_fd, path) : CopyAs(book_fd, path);
    if (outcome == CreateOutcome::kFailed && link) {
      link = false;  // a file system without links, or no /proc: copy after all
      outcome = CopyAs(book_fd, path);
    }
    if (outcome == CreateOutcome::kFailed) return std::nullopt;
    if (outcome == CreateOutcome::kCreated) made = BackupMade{path, link};
  }
  if (!made) return std::nullopt;
  if (made->linked) SyncFolderOf(made->path);
  const std::vector<Found> backups = FindBackups(book_path);
  for (std::size_t i = kBackupsKept; i < backups.size(); ++i) {
    ::unlink(backups[i].entry.path.c_str());
  }
  return made;
}

std::vector<BackupEntry> ListBackups(const std::string& book_path) {
  std::vector<BackupEntry> entries;
  for (Found& found : FindBackups(book_path)) entries.push_back(std::move(found.entry));
  return entries;
}

}  // namespace vev::engine
