#include "engine/file_identity.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

namespace vev::engine {
namespace {

constexpr std::size_t kChunk = 1 << 16;

crypto_generichash_state* StateOf(unsigned char* bytes) {
  return reinterpret_cast<crypto_generichash_state*>(bytes);
}

FileIdentity FromStat(const struct stat& st) {
  FileIdentity id;
  id.device = st.st_dev;
  id.inode = st.st_ino;
  id.size = st.st_size;
  id.mtime_ns = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
  return id;
}

}  // namespace

bool FileIdentity::SameStat(const FileIdentity& other) const {
  return device == other.device && inode == other.inode && size == other.size &&
         mtime_ns == other.mtime_ns;
}

IdentityHasher::IdentityHasher() {
  static_assert(sizeof(crypto_generichash_state) <= sizeof(state_));
  if (sodium_init() < 0) std::abort();
  crypto_generichash_init(StateOf(state_), nullptr, 0, 16);
}

void IdentityHasher::Add(std::string_view bytes) {
  crypto_generichash_update(StateOf(state_), reinterpret_cast<const unsigned char*>(bytes.data()),
                            bytes.size());
}

std::array<unsigned char, 16> IdentityHasher::Finish() {
  std::array<unsigned char, 16> hash{};
  crypto_generichash_final(StateOf(state_), hash.data(), hash.size());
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
