#include "engine/file_identity.h"

#include <fcntl.h>
#define XXH_STATIC_LINKING_ONLY  // the state's size, to keep it inside the hasher
#include <sys/stat.h>
#include <unistd.h>
#include <xxhash.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

namespace vev::engine {
namespace {

constexpr std::size_t kChunk = 1 << 16;

XXH3_state_t* StateOf(unsigned char* bytes) {
  return reinterpret_cast<XXH3_state_t*>(bytes);
}

FileIdentity FromStat(const struct stat& st) {
  FileIdentity id;
  id.device = st.st_dev;
  id.inode = st.st_ino;
  id.size = st.st_size;
  id.mtime_ns = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
  id.mode = st.st_mode & 07777;
  return id;
}

}  // namespace

bool FileIdentity::SameStat(const FileIdentity& other) const {
  return device == other.device && inode == other.inode && size == other.size &&
         mtime_ns == other.mtime_ns;
}

// XXH3: the hash only tells versions of a file apart (no one gains by forging it: whoever can
// write the file can change it anyway), and it runs at the speed of memory, where a
// cryptographic hash would cost more than reading the book.
IdentityHasher::IdentityHasher() {
  static_assert(sizeof(XXH3_state_t) <= sizeof(state_) && alignof(XXH3_state_t) <= 64);
  XXH3_INITSTATE(StateOf(state_));
  XXH3_128bits_reset(StateOf(state_));
}

void IdentityHasher::Add(std::string_view bytes) {
  XXH3_128bits_update(StateOf(state_), bytes.data(), bytes.size());
}

std::array<unsigned char, 16> IdentityHasher::Finish() {
  XXH128_canonical_t canonical;
  XXH128_canonicalFromHash(&canonical, XXH3_128bits_digest(StateOf(state_)));
  std::array<unsigned char, 16> hash{};
  std::memcpy(hash.data(), canonical.digest, hash.size());
  return hash;
}

std::optional<FileIdentity> StatOfFd(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return std::nullopt;
  return FromStat(st);
}

std::optional<FileIdentity> StatOfFile(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  return FromStat(st);
}

std::optional<FileIdentity> IdentityOfFd(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  FileIdentity id = FromStat(st);
  IdentityHasher hasher;
  std::string buffer(kChunk, '\0');
  for (off_t offset = 0;;) {
    const ssize_t n = ::pread(fd, buffer.data(), buffer.size(), offset);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::nullopt;
    if (n == 0) break;
    hasher.Add(std::string_view(buffer.data(), static_cast<std::size_t>(n)));
    offset += n;
  }
  id.hash = hasher.Finish();
  return id;
}

std::optional<FileIdentity> IdentityOfFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return std::nullopt;
  std::optional<FileIdentity> id = IdentityOfFd(fd);
  ::close(fd);
  return id;
}

}  // namespace vev::engine
