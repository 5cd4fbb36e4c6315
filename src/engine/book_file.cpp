#include "engine/book_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <functional>

namespace vev::engine {
namespace {

constexpr std::size_t kReadChunk = 4 << 20;
constexpr std::size_t kWriteBuffer = 1 << 20;

class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  bool Close() {
    int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0;
  }

 private:
  int fd_;
};

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// Reads up to size bytes; 0 at the end, -1 on error.
ssize_t ReadSome(int fd, char* data, std::size_t size) {
  for (;;) {
    ssize_t n = ::read(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    return n;
  }
}

// The file a write to path replaces: a symbolic link stays and its target is replaced.
std::string WriteTarget(const std::string& path) {
  char resolved[PATH_MAX];
  struct stat st {};
  if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode) &&
      ::realpath(path.c_str(), resolved) != nullptr) {
    return resolved;
  }
  return path;
}

mode_t NewFileMode() {
  mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

bool WriteAtomically(const std::string& path, const std::function<bool(int)>& write_body,
                     mode_t new_mode = NewFileMode()) {
  const std::string target = WriteTarget(path);
  const std::size_t slash = target.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : target.substr(0, slash + 1);
  const std::string name = target.substr(slash + 1);
  if (name.empty()) return false;

  struct stat st {};
  const bool exists = ::stat(target.c_str(), &st) == 0;
  if (exists && !S_ISREG(st.st_mode)) return false;
  // Renaming would replace a read-only file that could not be written in place; it stays.
  if (exists && ((st.st_mode & 0222) == 0 || ::access(target.c_str(), W_OK) != 0)) return false;
  const mode_t mode = exists ? (st.st_mode & 07777) : new_mode;

  std::string temp = folder + "." + name + ".XXXXXX";
  Fd fd(::mkstemp(temp.data()));
  if (fd.get() < 0) return false;
  bool ok = ::fchmod(fd.get(), mode) == 0 && write_body(fd.get()) && ::fsync(fd.get()) == 0;
  ok = fd.Close() && ok;
  if (ok) ok = ::rename(temp.c_str(), target.c_str()) == 0;
  if (!ok) {
    ::unlink(temp.c_str());
    return false;
  }
  Fd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.get() >= 0) ::fsync(dir.get());
  return true;
}

}  // namespace

bool ReadFileBuffer(const std::string& path, std::shared_ptr<format::LineBuffer>& buffer,
                    std::size_t& size,
                    const std::function<void(std::uint64_t, std::uint64_t)>& progress) {
  buffer.reset();
  size = 0;
  Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) return false;
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0 || S_ISDIR(st.st_mode)) return false;
  const auto expected = static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 0);
  // One byte more than the file: a read that fills it tells that the file grew meanwhile.
  auto held = std::make_shared<format::LineBuffer>(expected + 1);
  std::size_t used = 0;
  for (;;) {
    if (used == held->size()) {
      auto bigger = std::make_shared<format::LineBuffer>(held->size() * 2 + (1 << 16));
      std::memcpy(bigger->data(), held->data(), used);
      held = std::move(bigger);
    }
    const ssize_t n =
        ReadSome(fd.get(), held->data() + used, std::min(held->size() - used, kReadChunk));
    if (n < 0) return false;
    if (n == 0) break;
    used += static_cast<std::size_t>(n);
    if (progress) progress(std::min(used, expected), expected);
  }
  held->Shrink(used);
  buffer = std::move(held);
  size = used;
  return true;
}

bool ReadBookLines(const std::string& path, format::Lines& lines) {
  lines.clear();
  std::shared_ptr<format::LineBuffer> buffer;
  std::size_t size = 0;
  if (!ReadFileBuffer(path, buffer, size)) return false;
  lines = format::Lines::FromBuffer(std::move(buffer), size);
  return true;
}

std::optional<std::string> ReadWholeFile(const std::string& path) {
  Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) return std::nullopt;
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0 || S_ISDIR(st.st_mode)) return std::nullopt;
  std::string bytes;
  std::size_t held = 0;
  std::size_t room = st.st_size > 0 ? static_cast<std::size_t>(st.st_size) + 1 : 1 << 16;
  for (;;) {
    bytes.resize(held + room);
    ssize_t n = ReadSome(fd.get(), bytes.data() + held, room);
    if (n < 0) return std::nullopt;
    held += static_cast<std::size_t>(n);
    if (n == 0) {
      bytes.resize(held);
      return bytes;
    }
    room = held < bytes.size() ? bytes.size() - held : 1 << 16;
  }
}

bool WriteBookLines(const std::string& path, const format::Lines& lines) {
  return WriteAtomically(path, [&lines](int fd) {
    std::string buffer;
    buffer.reserve(kWriteBuffer);
    for (std::string_view line : lines) {
      if (buffer.size() + line.size() + 2 > kWriteBuffer) {
        if (!WriteAll(fd, buffer)) return false;
        buffer.clear();
      }
      if (line.size() + 2 > kWriteBuffer) {
        if (!WriteAll(fd, line) || !WriteAll(fd, "\r\n")) return false;
        continue;
      }
      buffer.append(line);
      buffer += "\r\n";
    }
    return WriteAll(fd, buffer);
  });
}

bool WriteWholeFile(const std::string& path, std::string_view bytes) {
  return WriteAtomically(path, [bytes](int fd) { return WriteAll(fd, bytes); });
}

bool WritePrivateFile(const std::string& path, std::string_view bytes) {
  return WriteAtomically(
      path, [bytes](int fd) { return WriteAll(fd, bytes); }, 0600);
}

CreateOutcome CreateNewFile(const std::string& path, std::string_view bytes) {
  // A book holds secrets: readable by its owner only, whatever the umask.
  Fd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
  if (fd.get() < 0) return errno == EEXIST ? CreateOutcome::kExists : CreateOutcome::kFailed;
  bool ok = ::fchmod(fd.get(), 0600) == 0 && WriteAll(fd.get(), bytes) && ::fsync(fd.get()) == 0;
  ok = fd.Close() && ok;
  if (!ok) {
    ::unlink(path.c_str());
    return CreateOutcome::kFailed;
  }
  return CreateOutcome::kCreated;
}

std::vector<std::string> ListBookFiles(const std::string& folder) {
  std::vector<std::string> names;
  DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
  if (dir == nullptr) return names;
  std::string base = folder;
  if (!base.empty() && base.back() != '/') base += '/';
  while (const dirent* entry = ::readdir(dir)) {
    std::string_view name = entry->d_name;
    if (!name.ends_with(".vev")) continue;
    struct stat st {};
    if (::stat((base + entry->d_name).c_str(), &st) != 0 || S_ISDIR(st.st_mode)) continue;
    names.emplace_back(name);
  }
  ::closedir(dir);
  std::sort(names.begin(), names.end());
  return names;
}

bool RemoveFile(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return false;
  return ::unlink(path.c_str()) == 0;
}

}  // namespace vev::engine
