#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace vev::engine {

// What tells one version of a file from another: where it lives, its size, its modification
// time in nanoseconds and a hash of its bytes (a file rewritten within one tick of the clock
// keeps its time). The file's permission bits come along but tell no versions apart: a chmod
// changes no text.
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::int64_t size = 0;
  std::int64_t mtime_ns = 0;
  std::array<unsigned char, 16> hash{};
  std::uint32_t mode = 0;  // permission bits; 0 when not known

  bool operator==(const FileIdentity& other) const { return SameStat(other) && hash == other.hash; }
  // Equal without reading the bytes: the cheap check.
  bool SameStat(const FileIdentity& other) const;
};

// Hashes bytes as they are written, to know the identity of a file one writes.
class IdentityHasher {
 public:
  IdentityHasher();
  void Add(std::string_view bytes);
  std::array<unsigned char, 16> Finish();

 private:
  alignas(64) unsigned char state_[640];
};

// The identity of the file at path as it is now; nothing when it is missing or cannot be read.
[[nodiscard]] std::optional<FileIdentity> IdentityOfFile(const std::string& path);
// Only the file system's part (no hash): for a quick look whether a file changed.
[[nodiscard]] std::optional<FileIdentity> StatOfFile(const std::string& path);
// The identity of an open regular file, its bytes read from the start with pread.
[[nodiscard]] std::optional<FileIdentity> IdentityOfFd(int fd);
// The file system's part of an open file.
[[nodiscard]] std::optional<FileIdentity> StatOfFd(int fd);

}  // namespace vev::engine
