/*
 * Creates uniquely named files beside a target and sees that they disappear again. While a
 * TempFile lives it holds a lock on its file and an entry in the shared slots table, which the
 * exit signal handler walks to unlink what is still there. A writer killed outright leaves its
 * file behind, but the kernel drops its lock, so the cleaning passes at the end can tell a
 * leftover from a file in use. They pick candidates by name and leave the decision to
 * RemoveIfLeftover.
 */
#include "engine/temp_files.h"

#include <dirent.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cassert>
#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstring>

namespace vev::engine {
namespace {

constexpr std::size_t kRandomDigits = 16;
constexpr int kTries = 100;
constexpr std::string_view kBookHeaderStart = "<FILETYPE>";
constexpr int kExitSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGXFSZ};

// Fixed storage: the signal handler may read it at any moment, so it never moves or frees.
struct Slot {
  // dir and path hold meaning only while this is true, so it is set after them.
  std::atomic<bool> used{false};
  int dir = AT_FDCWD;
  char path[PATH_MAX];
};
std::array<Slot, 8> slots;

// The signal is blocked while its own handler runs, so the raised one stays pending until this
// returns; the default action then ends the program with the signal as its cause.
void OnExitSignal(int signal) {
  RemoveActiveTempFiles();
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

void InstallHandlersOnce() {
  static const bool installed = [] {
    for (int signal : kExitSignals) {
      struct sigaction current {};
      // Anything but the default is left as it is, so a SIGHUP ignored under nohup stays ignored.
      if (::sigaction(signal, nullptr, &current) != 0 || current.sa_handler != SIG_DFL) continue;
      struct sigaction action {};
      action.sa_handler = OnExitSignal;
      sigemptyset(&action.sa_mask);
      ::sigaction(signal, &action, nullptr);
    }
    return true;
  }();
  (void)installed;
}

// The folder keeps its slash so that folder + name is a path again: "a/b.vev" gives "a/" and
// "b.vev", a bare "b.vev" gives "" and "b.vev".
std::pair<std::string, std::string> FolderAndName(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return {"", path};
  return {path.substr(0, slash + 1), path.substr(slash + 1)};
}

std::string RandomDigits() {
  std::array<unsigned char, kRandomDigits / 2> bytes{};
  if (::getrandom(bytes.data(), bytes.size(), GRND_NONBLOCK) !=
      static_cast<ssize_t>(bytes.size())) {
    // No entropy yet (early boot): a name only has to be unlikely to be taken.
    static std::atomic<std::uint64_t> counter{0};
    std::uint64_t mix =
        static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
        (static_cast<std::uint64_t>(::getpid()) << 40) ^ (counter++ << 20);
    // The length is that of mix, 8 bytes, only while kRandomDigits is 16; more digits would read
    // past it.
    std::memcpy(bytes.data(), &mix, bytes.size());
  }
  constexpr char kHex[] = "0123456789abcdef";
  std::string digits;
  for (unsigned char b : bytes) {
    digits += kHex[b >> 4];
    digits += kHex[b & 15];
  }
  return digits;
}

bool IsRandomPart(std::string_view s) {
  if (s.size() != kRandomDigits) return false;
  for (char c : s) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

// The entry of dir named name is a leftover of a killed writer: it is checked through one open
// file, and removed only while it is that very file and locked by this cleaner.
void RemoveIfLeftover(int dir, const char* name) {
  const int fd = ::openat(dir, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return;
  struct stat st {};
  struct stat now {};
  char start[kBookHeaderStart.size()];
  // The order matters: a living TempFile's lock stops the test, and a file created but not yet
  // locked is still empty, so the read falls short. The name is looked up again last, since it may
  // have passed to another file after the open.
  const bool leftover = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
                        ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
                        ::pread(fd, start, sizeof start, 0) == static_cast<ssize_t>(sizeof start) &&
                        std::string_view(start, sizeof start) == kBookHeaderStart &&
                        ::fstatat(dir, name, &now, AT_SYMLINK_NOFOLLOW) == 0 &&
                        now.st_dev == st.st_dev && now.st_ino == st.st_ino;
  if (leftover) ::unlinkat(dir, name, 0);
  ::close(fd);
}

}  // namespace

// With an empty random part this is the prefix that the stale file search compares with.
std::string TempNameFor(std::string_view target_name, std::string_view random) {
  return "." + std::string(target_name) + std::string(kTempMarker) + std::string(random);
}

TempFile::TempFile(const std::string& target, int dir_fd) : dir_(dir_fd) {
  InstallHandlersOnce();
  const auto [folder, name] = FolderAndName(target);
  // No exit signal may come between creating the file and registering it.
  sigset_t exit_signals;
  sigset_t before;
  sigemptyset(&exit_signals);
  for (int signal : kExitSignals) sigaddset(&exit_signals, signal);
  ::pthread_sigmask(SIG_BLOCK, &exit_signals, &before);
  for (int i = 0; i < kTries && fd_ < 0; ++i) {
    path_ = folder + TempNameFor(name, RandomDigits());
    // The slot's path must also hold the terminating NUL, so a path of PATH_MAX bytes is already
    // too long.
    if (path_.size() >= PATH_MAX) break;
    fd_ = ::openat(dir_, path_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    // Only a name already taken is worth another try with new digits; other errors would come
    // back.
    if (fd_ < 0 && errno != EEXIST) break;
  }
  // A cleaner that found the name already holds the lock for a moment at most; it leaves an
  // empty file alone.
  if (fd_ >= 0) (void)::flock(fd_, LOCK_EX);
  for (std::size_t i = 0; fd_ >= 0 && i < slots.size(); ++i) {
    if (slots[i].used.load()) continue;
    slots[i].dir = dir_;
    std::memcpy(slots[i].path, path_.c_str(), path_.size() + 1);
    // Set last: a handler running on another thread, where the signals are not blocked, must not
    // read a half-copied path.
    slots[i].used.store(true);
    slot_ = static_cast<int>(i);
    break;
  }
  assert(fd_ < 0 || slot_ >= 0);
  ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

TempFile::~TempFile() {
  if (fd_ < 0) return;
  ::unlinkat(dir_, path_.c_str(), 0);
  ::close(fd_);
  // Freed last, so a signal before this point only repeats the unlink. After a rename the old name
  // is gone and the unlink finds nothing.
  if (slot_ >= 0) slots[static_cast<std::size_t>(slot_)].used.store(false);
}

// Does no more than atomic loads and unlinkat, because it may interrupt any code, an allocation
// included. Slots stay in use until their TempFile is destroyed.
void RemoveActiveTempFiles() {
  for (Slot& slot : slots) {
    if (slot.used.load()) ::unlinkat(slot.dir, slot.path, 0);
  }
}

void RemoveStaleTempFiles(const std::string& book_path) {
  const auto [folder, name] = FolderAndName(book_path);
  // The book's own temporary files, its recovery file's (".NAME.recovery") and its classic
  // copy's (NAME.classic).
  const std::string prefixes[] = {TempNameFor(name, ""), TempNameFor("." + name + ".recovery", ""),
                                  TempNameFor(name + ".classic", "")};
  const auto is_temp = [&prefixes](std::string_view entry_name) {
    for (const std::string& prefix : prefixes) {
      if (entry_name.starts_with(prefix) && IsRandomPart(entry_name.substr(prefix.size()))) {
        return true;
      }
    }
    return false;
  };
  DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
  if (dir == nullptr) return;
  while (const dirent* entry = ::readdir(dir)) {
    if (is_temp(entry->d_name)) RemoveIfLeftover(::dirfd(dir), entry->d_name);
  }
  ::closedir(dir);
}

void RemoveStaleTempFilesAt(int dir_fd, const std::function<bool(std::string_view)>& is_target) {
  // closedir closes the descriptor it was given, so the caller's is duplicated. Both share one
  // read position, hence the rewind before reading.
  const int listed = ::dup(dir_fd);
  DIR* dir = listed < 0 ? nullptr : ::fdopendir(listed);
  if (dir == nullptr) {
    if (listed >= 0) ::close(listed);
    return;
  }
  ::rewinddir(dir);
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view name = entry->d_name;
    // The marker and digits take 13 + 16 = 29 bytes. A name of 35 bytes thus has a target of 35 -
    // 29 - 1 = 5, as in "a.vev"; 30 or fewer leave no target.
    const std::size_t tail = kTempMarker.size() + kRandomDigits;
    if (name.size() <= tail + 1 || name[0] != '.') continue;
    const std::string_view target = name.substr(1, name.size() - tail - 1);
    if (name.substr(1 + target.size(), kTempMarker.size()) == kTempMarker &&
        IsRandomPart(name.substr(name.size() - kRandomDigits)) && is_target(target)) {
      RemoveIfLeftover(dir_fd, entry->d_name);
    }
  }
  ::closedir(dir);
}

}  // namespace vev::engine
