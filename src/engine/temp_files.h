#pragma once

#include <fcntl.h>

#include <functional>
#include <string>
#include <string_view>

// Temporary files that writes make beside their target: named so that nobody would choose the
// name, removed when the program is ended by a signal, and cleaned up when a killed writer left
// one.
namespace vev::engine {

// A temporary file's name is "." + the target's name + this + 16 random hexadecimal digits.
inline constexpr std::string_view kTempMarker = ".veltrax-tmp-";

// The name of a temporary file for the target named target_name, with random as its last part.
std::string TempNameFor(std::string_view target_name, std::string_view random);

// A new temporary file (O_CREAT|O_EXCL|O_NOFOLLOW, readable by its owner only) beside target, or
// in the folder open as dir_fd when target is a name in that folder. It holds an exclusive flock
// while it lives, which tells a cleaner that a writer is running. Until it is destroyed, the file
// is removed when the program is ended by SIGINT, SIGTERM, SIGHUP or SIGXFSZ (a signal whose
// handler the program has set itself is left to it); destroying it closes and removes it, so a
// writer renames or links it to its place first.
class TempFile {
 public:
  explicit TempFile(const std::string& target, int dir_fd = AT_FDCWD);
  ~TempFile();
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;

  // Not created (fd -1) when the folder takes no new file.
  int fd() const { return fd_; }
  // Relative to dir().
  const std::string& path() const { return path_; }
  int dir() const { return dir_; }

 private:
  int fd_ = -1;
  int dir_ = AT_FDCWD;
  int slot_ = -1;
  std::string path_;
};

// Removes every registered temporary file; safe inside a signal handler.
void RemoveActiveTempFiles();

// Removes the temporary files that killed writers of the book at book_path, of its recovery file
// and of its classic copy left behind, and only those that are certainly such leftovers: named
// by TempNameFor, regular files of this user, starting with a book header, and held by no
// running writer (see TempFile).
void RemoveStaleTempFiles(const std::string& book_path);

// The same in the folder open as dir_fd, for the temporary files whose target's name is_target
// accepts.
void RemoveStaleTempFilesAt(int dir_fd, const std::function<bool(std::string_view)>& is_target);

}  // namespace vev::engine
