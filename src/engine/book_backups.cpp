#include "engine/book_backups.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <string_view>
#include <tuple>

#include "engine/book_file.h"
#include "engine/temp_files.h"
#include "format/field_names.h"
#include "format/tag_fields.h"

namespace vev::engine {
namespace {

constexpr std::size_t kLocalStampLength = 15;  // YYYYMMDD-HHMMSS, local time
constexpr std::size_t kUtcStampLength = 16;    // YYYYMMDDTHHMMSSZ
constexpr std::size_t kCopyChunk = 1 << 16;
constexpr std::size_t kHeaderReadLimit = 1 << 16;

std::string StemOf(const std::string& book_path) {
  std::string name = book_path.substr(book_path.rfind('/') + 1);
  if (name.ends_with(".vev")) name.resize(name.size() - 4);
  return name;
}

std::string UtcStamp(std::time_t time) {
  std::tm utc{};
  ::gmtime_r(&time, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &utc);
  return text;
}

bool IsDigits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The time (from the stamp) and number of a backup of the book stem, or nothing when file_name
// is none.
struct Parsed {
  std::time_t time = 0;
  int number = 1;
};

std::optional<std::time_t> TimeOfStamp(std::string_view stamp) {
  const bool utc = stamp.size() == kUtcStampLength && stamp[8] == 'T' && stamp.back() == 'Z' &&
                   IsDigits(stamp.substr(9, 6));
  const bool local =
      stamp.size() == kLocalStampLength && stamp[8] == '-' && IsDigits(stamp.substr(9));
  if ((!utc && !local) || !IsDigits(stamp.substr(0, 8))) return std::nullopt;
  std::tm tm{};
  const std::string text = std::string(stamp.substr(0, 8)) + std::string(stamp.substr(9, 6));
  if (::strptime(text.c_str(), "%Y%m%d%H%M%S", &tm) == nullptr) return std::nullopt;
  if (utc) return ::timegm(&tm);
  tm.tm_isdst = -1;
  return std::mktime(&tm);
}

std::optional<Parsed> ParseBackupName(std::string_view file_name, const std::string& stem) {
  if (!file_name.ends_with(".vev") || !file_name.starts_with(stem + ".")) return std::nullopt;
  std::string_view rest = file_name.substr(stem.size() + 1);
  rest.remove_suffix(4);
  Parsed parsed;
  const std::size_t stamp_length =
      rest.size() > 8 && rest[8] == 'T' ? kUtcStampLength : kLocalStampLength;
  if (rest.size() > stamp_length) {
    const std::string_view number = rest.substr(stamp_length);
    if (number[0] != '-' || !IsDigits(number.substr(1)) ||
        std::from_chars(number.data() + 1, number.data() + number.size(), parsed.number).ec !=
            std::errc()) {
      return std::nullopt;
    }
    rest = rest.substr(0, stamp_length);
  }
  const std::optional<std::time_t> time = TimeOfStamp(rest);
  if (!time) return std::nullopt;
  parsed.time = *time;
  return parsed;
}

// Which book a file is a version of: a strong book's identity, a classic book's key
// fingerprint; empty when its header tells neither.
std::string BookIdentityOf(int fd) {
  std::string head(kHeaderReadLimit, '\0');
  const ssize_t n = ::pread(fd, head.data(), head.size(), 0);
  if (n <= 0) return {};
  head.resize(std::min(static_cast<std::size_t>(n), head.find_first_of("\r\n")));
  const bool strong =
      format::GetTagValue(head, format::kEncAlgoTag) == format::kEncAlgoXChaCha20Poly1305;
  const std::string value =
      format::GetTagValue(head, strong ? format::kBookIdTag : format::kKeyHashTag);
  if (value.empty()) return {};
  return (strong ? "strong " : "classic ") + value;
}

bool CopyBytes(int fd, FileSink& sink) {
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

// Where the file system can (Btrfs, XFS, ...), the new file shares the book's blocks until one of
// them changes, so the backup costs next to no room; elsewhere (EOPNOTSUPP, EXDEV, EINVAL, ...)
// the clone leaves the new file empty and its bytes are copied.
bool CopyFrom(int fd, FileSink& sink) {
  if (::ioctl(sink.fd(), FICLONE, fd) != 0 && !CopyBytes(fd, sink)) return false;
  // A copy carries the time of the version it keeps, as a link does: backups are ordered by it.
  struct stat st {};
  if (::fstat(fd, &st) != 0) return false;
  const struct timespec times[2] = {st.st_atim, st.st_mtim};
  return ::futimens(sink.fd(), times) == 0;
}

// Linking keeps the guarantee that backups are private only for a file that already is, and
// ours: the link shares the file's owner and mode.
bool LinkableAsBackup(int fd) {
  struct stat st {};
  return ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
         (st.st_mode & 077) == 0;
}

// Links the open file itself, not whatever its path names by now, as name in dir. Its bytes go
// to disk first: the link is then a backup as lasting as a copy would be. An existing name,
// a symbolic link included, is never replaced.
CreateOutcome LinkAs(int fd, int dir, const std::string& name) {
  if (::fsync(fd) != 0) return CreateOutcome::kFailed;
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  if (::linkat(AT_FDCWD, self.c_str(), dir, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
    ::fsync(dir);
    return CreateOutcome::kCreated;
  }
  return errno == EEXIST ? CreateOutcome::kExists : CreateOutcome::kFailed;
}

CreateOutcome CopyAs(int fd, int dir, const std::string& name) {
  return CreateNewFileAt(
      dir, name, [fd](FileSink& sink) { return CopyFrom(fd, sink); }, 0600);
}

struct Found {
  std::string name;
  Parsed parsed;
};

std::vector<Found> FindNames(int dir_fd, const std::string& stem) {
  std::vector<Found> found;
  const int listed = ::dup(dir_fd);
  DIR* dir = listed < 0 ? nullptr : ::fdopendir(listed);
  if (dir == nullptr) {
    if (listed >= 0) ::close(listed);
    return found;
  }
  ::rewinddir(dir);
  while (const dirent* entry = ::readdir(dir)) {
    if (std::optional<Parsed> parsed = ParseBackupName(entry->d_name, stem)) {
      found.push_back({entry->d_name, *parsed});
    }
  }
  ::closedir(dir);
  return found;
}

}  // namespace

std::string BackupFolderOf(const std::string& book_path) {
  const std::size_t slash = book_path.rfind('/');
  const std::string folder = slash == std::string::npos ? "" : book_path.substr(0, slash + 1);
  return folder + kBackupFolderName + "/";
}

BookBackups::BookBackups(const std::string& book_path)
    : folder_(BackupFolderOf(book_path)), stem_(StemOf(book_path)) {}

BookBackups::~BookBackups() {
  if (dir_ >= 0) ::close(dir_);
}

// Whatever is planted at the folder's name (a link, a file, another user's folder) is not used.
bool BookBackups::OpenFolder(bool create) {
  if (dir_ >= 0) return true;
  const std::string folder = folder_.substr(0, folder_.size() - 1);
  struct stat st {};
  if (::lstat(folder.c_str(), &st) != 0) {
    if (errno != ENOENT || !create || (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) ||
        ::lstat(folder.c_str(), &st) != 0) {
      why_ = NoBackup::kCannotWrite;
      return false;
    }
  }
  if (S_ISLNK(st.st_mode)) {
    why_ = NoBackup::kFolderIsLink;
  } else if (!S_ISDIR(st.st_mode)) {
    why_ = NoBackup::kNotAFolder;
  } else if (st.st_uid != ::geteuid()) {
    why_ = NoBackup::kNotOwned;
  } else {
    // The name may have been swapped since: what is opened is checked again.
    dir_ = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dir_ >= 0 && ::fstat(dir_, &st) == 0 && st.st_uid == ::geteuid()) return true;
    why_ = NoBackup::kCannotWrite;
    if (dir_ >= 0) ::close(dir_);
    dir_ = -1;
  }
  return false;
}

void BookBackups::RemoveStaleTempFiles() {
  if (!OpenFolder(/*create=*/false)) return;
  RemoveStaleTempFilesAt(
      dir_, [this](std::string_view target) { return ParseBackupName(target, stem_).has_value(); });
}

std::optional<BackupMade> BookBackups::BackUp(int book_fd, std::time_t now) {
  if (!OpenFolder(/*create=*/true)) return std::nullopt;
  const std::string stamp = UtcStamp(now);
  const std::string base = stem_ + "." + stamp;
  // After the newest of this second, never in a gap that rotation left.
  int first = 1;
  for (const Found& found : FindNames(dir_, stem_)) {
    if (found.name.starts_with(base)) first = std::max(first, found.parsed.number + 1);
  }
  bool link = LinkableAsBackup(book_fd);
  std::optional<BackupMade> made;
  for (int number = first; number < first + 1000 && !made; ++number) {
    const std::string name = base + (number == 1 ? "" : "-" + std::to_string(number)) + ".vev";
    CreateOutcome outcome = link ? LinkAs(book_fd, dir_, name) : CopyAs(book_fd, dir_, name);
    if (outcome == CreateOutcome::kFailed && link) {
      link = false;  // a file system without links, or no /proc: copy after all
      outcome = CopyAs(book_fd, dir_, name);
    }
    if (outcome == CreateOutcome::kFailed) break;
    if (outcome == CreateOutcome::kCreated) made = BackupMade{folder_ + name, name, link};
  }
  if (!made) {
    why_ = NoBackup::kCannotWrite;
    return std::nullopt;
  }
  RemoveOldest(BookIdentityOf(book_fd), made->file_name, now);
  return made;
}

// Only files that certainly are this book's earlier versions count and go: regular files of
// this user whose header names this book. A file dated after now is never removed, nor counted,
// so that planted names or a clock set wrong cannot push the real backups out.
void BookBackups::RemoveOldest(const std::string& identity, const std::string& made,
                               std::time_t now) {
  if (identity.empty()) return;
  struct Candidate {
    std::string name;
    std::tuple<std::int64_t, std::time_t, int> age;  // modified (ns), named time, number
  };
  std::vector<Candidate> backups;
  for (Found& found : FindNames(dir_, stem_)) {
    const int fd =
        ::openat(dir_, found.name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat st {};
    const bool ours = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
                      st.st_mtim.tv_sec <= now && BookIdentityOf(fd) == identity;
    ::close(fd);
    if (!ours) continue;
    const std::int64_t modified =
        std::int64_t{st.st_mtim.tv_sec} * 1'000'000'000 + st.st_mtim.tv_nsec;
    backups.push_back({std::move(found.name), {modified, found.parsed.time, found.parsed.number}});
  }
  std::sort(backups.begin(), backups.end(),
            [](const Candidate& a, const Candidate& b) { return a.age > b.age; });
  for (std::size_t i = kBackupsKept; i < backups.size(); ++i) {
    if (backups[i].name != made) ::unlinkat(dir_, backups[i].name.c_str(), 0);
  }
}

void BookBackups::Remove(const BackupMade& made) {
  if (dir_ >= 0) ::unlinkat(dir_, made.file_name.c_str(), 0);
}

std::vector<BackupEntry> BookBackups::List() {
  std::vector<BackupEntry> entries;
  // A folder planted in its place lists nothing: its files are none of this book's versions.
  if (!OpenFolder(/*create=*/false)) return entries;
  std::vector<Found> found = FindNames(dir_, stem_);
  std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
    return std::tie(a.parsed.time, a.parsed.number) > std::tie(b.parsed.time, b.parsed.number);
  });
  for (Found& backup : found) {
    struct stat st {};
    if (::fstatat(dir_, backup.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISREG(st.st_mode)) {
      continue;
    }
    entries.push_back({folder_ + backup.name, backup.name, backup.parsed.time, st.st_size});
  }
  return entries;
}

std::vector<BackupEntry> ListBackups(const std::string& book_path) {
  BookBackups backups(book_path);
  return backups.List();
}

}  // namespace vev::engine
