#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/file_identity.h"
#include "format/line_list.h"

// The engine's only access to the file system.
namespace vev::engine {

// Reads the book file at path into lines: one buffer of the file's bytes, the lines views into
// it. False (lines empty) when it cannot be read.
[[nodiscard]] bool ReadBookLines(const std::string& path, format::Lines& lines);

// The whole file at path read straight into one buffer; its first size bytes are the file.
// progress, when given, hears bytes read so far and the size the file had when opened.
[[nodiscard]] bool ReadFileBuffer(
    const std::string& path, std::shared_ptr<format::LineBuffer>& buffer, std::size_t& size,
    const std::function<void(std::uint64_t done, std::uint64_t total)>& progress = {});

[[nodiscard]] std::optional<std::string> ReadWholeFile(const std::string& path);

// The first bytes of a regular file, at most limit of them (fewer only when the file is shorter);
// nothing when it cannot be read.
[[nodiscard]] std::optional<std::string> ReadFileStart(const std::string& path, std::size_t limit);

// How many lines the regular file at path has, as format::CountLines counts them, read in pieces
// without holding the file; nothing when it cannot be read.
[[nodiscard]] std::optional<std::size_t> CountFileLines(const std::string& path);

// True when path names a regular file (a symbolic link to one included).
[[nodiscard]] bool IsRegularFile(const std::string& path);
// True when path names a folder (a symbolic link to one included).
[[nodiscard]] bool IsFolder(const std::string& path);

// The bytes of a regular file; nothing for anything else (a pipe, a device, a folder).
[[nodiscard]] std::optional<std::string> ReadWholeFile(const std::string& path);
// The file at path is a book file: its name ends in ".vev" or its first line is a book header.
[[nodiscard]] bool IsBookFile(const std::string& path);

// Where a write puts its bytes. It hashes them on the way, so the writer learns the identity of
// the file it wrote without reading it back.
class FileSink {
 public:
  explicit FileSink(int fd) : fd_(fd) {}
  [[nodiscard]] bool Write(std::string_view bytes);
  int fd() const { return fd_; }
  std::array<unsigned char, 16> FinishHash() { return hasher_.Finish(); }

 private:
  int fd_;
  IdentityHasher hasher_;
};
using WriteBody = std::function<bool(FileSink&)>;

struct WriteOptions {
  int new_file_mode = -1;           // permissions of a file made anew; -1: 0666 less the umask
  bool keep_private = false;        // new_file_mode also when a file is replaced
  bool replace_link = false;        // a symbolic link at path is replaced, its target untouched
  FileIdentity* written = nullptr;  // receives the identity of the file written
};

// These replace the file at path as a whole: written to a new temporary file in the same folder,
// flushed to disk, then renamed over it with the old file's permissions, owner and group (where
// the system lets the owner be kept). A symbolic link at path has its target replaced, unless
// replace_link. A read-only file is not replaced. On failure the old file
// is untouched and no temporary file stays behind, also when a signal ends the program.
[[nodiscard]] bool WriteFileWith(const std::string& path, const WriteBody& body,
                                 const WriteOptions& options = {});
[[nodiscard]] bool WriteBookLines(const std::string& path, const format::Lines& lines,
                                  const WriteOptions& options = {});
[[nodiscard]] bool WriteWholeFile(const std::string& path, std::string_view bytes);
// The same, but the new file is readable by its owner only, also when it replaces one: it holds
// secrets.
[[nodiscard]] bool WritePrivateFile(const std::string& path, std::string_view bytes);
// A file of the program's own beside a book (a recovery file, a classic copy), in a folder that
// others may write to: readable by its owner only, and whatever is at path (a symbolic link
// included) is replaced by the new file, never written through.
[[nodiscard]] bool WriteOwnFile(const std::string& path, const WriteBody& body,
                                FileIdentity* written = nullptr);

enum class CreateOutcome { kCreated, kExists, kFailed };
// Creates a file that must not exist yet: written whole to a temporary file, then linked to its
// name only while the name is free (a symbolic link there counts as taken), so that the file is
// either whole or absent. A book holds secrets: by default readable by its owner only, whatever the
// umask (-1: 0666 less the umask).
[[nodiscard]] CreateOutcome CreateNewFileWith(const std::string& path, const WriteBody& body,
                                              int mode = 0600);
// The same for the name path in the folder open as dir_fd.
[[nodiscard]] CreateOutcome CreateNewFileAt(int dir_fd, const std::string& path,
                                            const WriteBody& body, int mode = 0600);
[[nodiscard]] CreateOutcome CreateNewFile(const std::string& path, std::string_view bytes,
                                          int mode = 0600);

// Names of the regular files of folder that end in ".vev", sorted by name; empty when
// the folder is missing.
std::vector<std::string> ListBookFiles(const std::string& folder);

[[nodiscard]] bool RemoveFile(const std::string& path);

}  // namespace vev::engine
