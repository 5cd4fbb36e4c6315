/*
 * Reads regular files whole, in part or as a line count, and writes files so that a name holds
 * either its old content or the complete new one. Writes run through WriteThroughTemp: the body
 * goes through a FileSink, which hashes it on the way, into a temporary file beside the target;
 * that is flushed and only then put in place. WriteFileWith places it by rename, which replaces,
 * and CreateNewFileAt by link, which cannot. After either, the folder is flushed too, so that the
 * new name survives a crash.
 */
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

#include "engine/temp_files.h"

namespace vev::engine {
namespace {

// Upper bound of one read, and so of the step between two progress reports: 4 MiB.
constexpr std::size_t kReadChunk = 4 << 20;
constexpr std::size_t kWriteBuffer = 1 << 20;

// Owns one descriptor and closes it on every way out of a function. It cannot be copied, as two
// owners would close the same number twice; a failed open's -1 is held and never closed.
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
    // write may take only part of the bytes; the loop goes on with the rest.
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
  // Only a link at path itself matters here. When it points to nothing, realpath fails and path
  // comes back unchanged; WriteFileWith then finds a link, not a regular file, and refuses.
  if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode) &&
      ::realpath(path.c_str(), resolved) != nullptr) {
    return resolved;
  }
  return path;
}

// A negative mode asks for what a newly created file would usually get, 0666 less the process's
// mask: 0644 under a mask of 022.
mode_t ModeOrDefault(int mode) {
  if (mode >= 0) return static_cast<mode_t>(mode);
  mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  // The slash is kept so that a file in the root gives "/" and not an empty name: "/a" gives "/",
  // "b/a" gives "b/", and a bare "a" gives ".".
  return slash == std::string::npos ? "." : path.substr(0, slash + 1);
}

// A rename or link lives in the folder, not in the file, so the file's own fsync does not cover
// it. Failure is ignored, since the file is already in place by then.
void SyncFolder(const std::string& path) {
  Fd dir(::open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.get() >= 0) ::fsync(dir.get());
}

// A temporary file beside target (in dir_fd when given), written whole and flushed, handed to
// place (rename or link) while it is still open and locked, so that no cleaner takes it for a
// leftover. The temporary file never outlives this call, whatever place does.
bool WriteThroughTemp(int dir_fd, const std::string& target, mode_t mode, const struct stat* owner,
                      const WriteBody& body, FileIdentity* written,
                      const std::function<bool(const TempFile&)>& place) {
  TempFile temp(target, dir_fd);
  if (temp.fd() < 0) return false;
  // Saving as another user (an administrator) must not take the book from its owner.
  if (owner != nullptr) (void)::fchown(temp.fd(), owner->st_uid, owner->st_gid);
  FileSink sink(temp.fd());
  // The mode is set explicitly, so the process's mask has no say in it. The flush comes before
  // place: otherwise a crash could leave the target's name on a file whose bytes never reached the
  // disk.
  bool ok = ::fchmod(temp.fd(), mode) == 0 && body(sink) && ::fsync(temp.fd()) == 0;
  if (ok && written != nullptr) {
    // Taken from the open descriptor, so it describes the file just written and not whatever may
    // stand at the name later. It is filled in before place runs, so it counts only when the whole
    // call succeeds.
    std::optional<FileIdentity> id = StatOfFd(temp.fd());
    ok = id.has_value();
    if (ok) {
      *written = *id;
      // The hash was gathered while writing, so the file need not be read again.
      written->hash = sink.FinishHash();
    }
  }
  return ok && place(temp);
}

bool WriteLines(FileSink& sink, const format::Lines& lines) {
  std::string buffer;
  buffer.reserve(kWriteBuffer);
  for (std::string_view line : lines) {
    // The 2 is for the CR LF that follows each line; the buffer is flushed before it would outgrow
    // its reserved size.
    if (buffer.size() + line.size() + 2 > kWriteBuffer) {
      if (!sink.Write(buffer)) return false;
      buffer.clear();
    }
    // Such a line has always made the check above flush the buffer, so writing it directly keeps
    // the lines in order and spares copying it.
    if (line.size() + 2 > kWriteBuffer) {
      if (!sink.Write(line) || !sink.Write("\r\n")) return false;
      continue;
    }
    buffer.append(line);
    buffer += "\r\n";
  }
  return sink.Write(buffer);
}

}  // namespace

bool ReadFileBuffer(const std::string& path, std::shared_ptr<format::LineBuffer>& buffer,
                    std::size_t& size,
                    const std::function<void(std::uint64_t, std::uint64_t)>& progress) {
  // Cleared first, so any failure leaves the caller with a null buffer and size 0.
  buffer.reset();
  size = 0;
  // Opened without waiting and regular files only: a pipe or a device would never end.
  Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (fd.get() < 0) return false;
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  const auto expected = static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 0);
  // One byte more than the file: a read that fills it tells that the file grew meanwhile.
  auto held = std::make_shared<format::LineBuffer>(expected + 1);
  std::size_t used = 0;
  for (;;) {
    // A file of 1000 bytes gets 1001: after 1000 there is room for one more, and a read of 0 ends
    // the loop. If the file has grown, the full buffer is replaced by one of 2 * 1001 + 65536 =
    // 67538. Without this, a read into no room would return 0 and pass for the end.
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
    // Capped at the size seen at the start, so progress never passes its total. That total can be
    // 0 when the file was empty then and has grown since.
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
  // The buffer is handed over to the lines, so the text is not read into a second one here.
  lines = format::Lines::FromBuffer(std::move(buffer), size);
  return true;
}

// Follows links: a link to a regular file counts as one.
bool IsRegularFile(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::optional<std::string> ReadWholeFile(const std::string& path) {
  // Opened without waiting, so that a pipe is refused rather than waited for.
  Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (fd.get() < 0) return std::nullopt;
  struct stat st {};
  // A device or a pipe could be read until memory runs out: regular files only.
  if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  std::string bytes;
  std::size_t held = 0;
  // The spare byte lets the read that finds the end happen without another resize. A size of 0 may
  // be untrue, as for files under /proc, so reading then starts with 64 KiB.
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
    // First fills what is left of the current size, and adds 64 KiB only when nothing is left.
    room = held < bytes.size() ? bytes.size() - held : 1 << 16;
  }
}

std::optional<std::string> ReadFileStart(const std::string& path, std::size_t limit) {
  Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  struct stat st {};
  if (fd.get() < 0 || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  std::string bytes(limit, '\0');
  std::size_t held = 0;
  // One read may return less than asked, so it repeats until limit or the end; a shorter file
  // gives a shorter string.
  while (held < limit) {
    const ssize_t n = ReadSome(fd.get(), bytes.data() + held, limit - held);
    if (n < 0) return std::nullopt;
    if (n == 0) break;
    held += static_cast<std::size_t>(n);
  }
  bytes.resize(held);
  return bytes;
}

std::optional<std::size_t> CountFileLines(const std::string& path) {
  Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  struct stat st {};
  if (fd.get() < 0 || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  // One 64 KiB piece is reused throughout, so memory does not grow with the file; the counter
  // carries the count from piece to piece.
  std::string piece(1 << 16, '\0');
  format::LineCounter counter;
  for (;;) {
    const ssize_t n = ReadSome(fd.get(), piece.data(), piece.size());
    if (n < 0) return std::nullopt;
    if (n == 0) return counter.Count();
    counter.Add(std::string_view(piece.data(), static_cast<std::size_t>(n)));
  }
}

bool FileSink::Write(std::string_view bytes) {
  // Hashed before the write succeeds; when it fails, a body that passes the failure on makes
  // WriteThroughTemp give up, and the hash is not used.
  hasher_.Add(bytes);
  return WriteAll(fd_, bytes);
}

bool WriteFileWith(const std::string& path, const WriteBody& body, const WriteOptions& options) {
  const std::string target = options.replace_link ? path : WriteTarget(path);
  if (target.empty() || target.back() == '/') return false;
  struct stat st {};
  bool exists = ::lstat(target.c_str(), &st) == 0;
  // A link counts as absent here: rename then replaces the link itself, and the file it points to
  // is neither changed nor asked for its mode.
  if (exists && options.replace_link && S_ISLNK(st.st_mode)) exists = false;
  if (exists && !S_ISREG(st.st_mode)) return false;
  // Renaming would replace a read-only file that could not be written in place; it stays.
  if (exists && ((st.st_mode & 0222) == 0 || ::access(target.c_str(), W_OK) != 0)) return false;
  // An existing 0640 file stays 0640 by default. With keep_private its mode is ignored and
  // new_file_mode decides.
  const mode_t mode =
      exists && !options.keep_private ? (st.st_mode & 07777) : ModeOrDefault(options.new_file_mode);
  // A file of the program's own never passes to whoever owned what was planted at its name.
  const struct stat* owner = exists && !options.replace_link ? &st : nullptr;
  const bool ok = WriteThroughTemp(AT_FDCWD, target, mode, owner, body, options.written,
                                   [&target](const TempFile& temp) {
                                     // rename swaps the file in one step, so a reader finds either
                                     // the old file or the new one. This works because the
                                     // temporary file is in the target's folder; rename cannot
                                     // cross file systems.
                                     return ::rename(temp.path().c_str(), target.c_str()) == 0;
                                   });
  if (ok) SyncFolder(target);
  return ok;
}

bool WriteBookLines(const std::string& path, const format::Lines& lines,
                    const WriteOptions& options) {
  return WriteFileWith(
      path, [&lines](FileSink& sink) { return WriteLines(sink, lines); }, options);
}

bool WriteWholeFile(const std::string& path, std::string_view bytes) {
  return WriteFileWith(path, [bytes](FileSink& sink) { return sink.Write(bytes); });
}

// An existing file becomes 0600 too, whatever its mode was; a link at path is still followed.
bool WritePrivateFile(const std::string& path, std::string_view bytes) {
  return WriteFileWith(path, [bytes](FileSink& sink) { return sink.Write(bytes); },
                       {.new_file_mode = 0600, .keep_private = true});
}

bool WriteOwnFile(const std::string& path, const WriteBody& body, FileIdentity* written) {
  return WriteFileWith(
      path, body,
      {.new_file_mode = 0600, .keep_private = true, .replace_link = true, .written = written});
}

CreateOutcome CreateNewFileAt(int dir_fd, const std::string& path, const WriteBody& body,
                              int mode) {
  struct stat st {};
  // Spares writing a body that could not be placed. Links are not followed, so even one that
  // points to nothing counts as existing.
  if (::fstatat(dir_fd, path.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) return CreateOutcome::kExists;
  bool exists = false;
  const bool ok = WriteThroughTemp(
      dir_fd, path, ModeOrDefault(mode), nullptr, body, nullptr, [&](const TempFile& temp) {
        // Unlike rename, linkat fails when the name is taken, so a file that appeared after the
        // check above is not overwritten but reported as kExists.
        if (::linkat(dir_fd, temp.path().c_str(), dir_fd, path.c_str(), 0) == 0) {
          return true;
        }
        exists = errno == EEXIST;
        return false;
      });
  if (exists) return CreateOutcome::kExists;
  if (!ok) return CreateOutcome::kFailed;
  // AT_FDCWD is no real descriptor and cannot be flushed, so the folder is found from path. With a
  // given dir_fd, path is relative to that folder, and FolderOf would look from the working
  // directory instead.
  if (dir_fd == AT_FDCWD) {
    SyncFolder(path);
  } else {
    ::fsync(dir_fd);
  }
  return CreateOutcome::kCreated;
}

CreateOutcome CreateNewFileWith(const std::string& path, const WriteBody& body, int mode) {
  return CreateNewFileAt(AT_FDCWD, path, body, mode);
}

CreateOutcome CreateNewFile(const std::string& path, std::string_view bytes, int mode) {
  return CreateNewFileWith(
      path, [bytes](FileSink& sink) { return sink.Write(bytes); }, mode);
}

bool IsBookFile(const std::string& path) {
  // The name alone decides, even when the file does not exist or cannot be read.
  if (path.ends_with(".vev")) return true;
  Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  struct stat st {};
  if (fd.get() < 0 || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  constexpr std::string_view kHeaderStart = "<FILETYPE>";
  char start[16];
  const ssize_t n = ReadSome(fd.get(), start, kHeaderStart.size());
  // A file shorter than the ten bytes of the marker fails on the count, so unread bytes of start
  // are never compared.
  return n == static_cast<ssize_t>(kHeaderStart.size()) &&
         std::string_view(start, kHeaderStart.size()) == kHeaderStart;
}

std::vector<std::string> ListBookFiles(const std::string& folder) {
  // A folder that cannot be opened gives the same empty list as one without books.
  std::vector<std::string> names;
  DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
  if (dir == nullptr) return names;
  std::string base = folder;
  if (!base.empty() && base.back() != '/') base += '/';
  while (const dirent* entry = ::readdir(dir)) {
    std::string_view name = entry->d_name;
    if (!name.ends_with(".vev")) continue;
    // The check follows links, so a link to a book is listed while a folder named like a book is
    // not.
    struct stat st {};
    if (::stat((base + entry->d_name).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    names.emplace_back(name);
  }
  ::closedir(dir);
  // readdir promises no order.
  std::sort(names.begin(), names.end());
  return names;
}

bool IsFolder(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool RemoveFile(const std::string& path) {
  struct stat st {};
  // Looks at the entry itself: a link is removed and its target stays, a broken link can be
  // removed too, and a folder is refused.
  if (::lstat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return false;
  return ::unlink(path.c_str()) == 0;
}

}  // namespace vev::engine
