#pragma once

#include <string>

// Temporary files that writes make beside their target: named so that they can be recognised,
// removed when the program is ended by a signal, and cleaned up when a killed writer left one.
namespace vev::engine {

// The mkstemp pattern of a temporary file for target: ".NAME.XXXXXX" in target's folder.
std::string TempPatternFor(const std::string& target);

// A temporary file beside a target, named by TempPatternFor. Until it is destroyed, the file is
// removed when the program is ended by SIGINT, SIGTERM, SIGHUP or SIGXFSZ (a signal whose handler
// the program has set itself is left to it); destroying it closes and removes it, so a writer
// renames or links it to its place first.
class TempFile {
 public:
  explicit TempFile(const std::string& target);
  ~TempFile();
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;

  // Not created (fd -1) when the folder takes no new file.
  int fd() const { return fd_; }
  const std::string& path() const { return path_; }
  // Closes the file (it stays until destruction); false when closing reported an error.
  [[nodiscard]] bool Close();

 private:
  int fd_ = -1;
  int slot_ = -1;
  std::string path_;
};

// Removes every registered temporary file; safe inside a signal handler.
void RemoveActiveTempFiles();

// Removes the temporary files that writes to book_path or to its recovery file left behind
// (".NAME.vev.XXXXXX", "..NAME.vev.recovery.XXXXXX"). Call it
// only while holding the book's lock: then no running writer owns one of them.
void RemoveStaleTempFiles(const std::string& book_path);

}  // namespace vev::engine
