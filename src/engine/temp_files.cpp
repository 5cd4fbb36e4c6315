#include "engine/temp_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cassert>
#include <climits>
#include <csignal>
#include <cstring>

namespace vev::engine {
namespace {

constexpr std::string_view kRandomPart = "XXXXXX";
constexpr int kExitSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGXFSZ};

// Fixed storage: the signal handler may read it at any moment, so it never moves or frees.
struct Slot {
  std::atomic<bool> used{false};
  char path[PATH_MAX];
};
std::array<Slot, 8> slots;

void OnExitSignal(int signal) {
  RemoveActiveTempFiles();
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

void InstallHandlersOnce() {
  static const bool installed = [] {
    for (int signal : kExitSignals) {
      struct sigaction current {};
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

std::pair<std::string, std::string> FolderAndName(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return {"", path};
  return {path.substr(0, slash + 1), path.substr(slash + 1)};
}

bool IsRandomPart(std::string_view s) {
  if (s.size() != kRandomPart.size()) return false;
  for (char c : s) {
    const bool alnum = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (!alnum) return false;
  }
  return true;
}

}  // namespace

std::string TempPatternFor(const std::string& target) {
  const auto [folder, name] = FolderAndName(target);
  return folder + "." + name + "." + std::string(kRandomPart);
}

TempFile::TempFile(const std::string& target) : path_(TempPatternFor(target)) {
  InstallHandlersOnce();
  if (path_.size() >= PATH_MAX) return;
  // No exit signal may come between creating the file and registering it.
  sigset_t exit_signals;
  sigset_t before;
  sigemptyset(&exit_signals);
  for (int signal : kExitSignals) sigaddset(&exit_signals, signal);
  ::pthread_sigmask(SIG_BLOCK, &exit_signals, &before);
  fd_ = ::mkostemp(path_.data(), O_CLOEXEC);
  for (std::size_t i = 0; fd_ >= 0 && i < slots.size(); ++i) {
    if (slots[i].used.load()) continue;
    std::memcpy(slots[i].path, path_.c_str(), path_.size() + 1);
    slots[i].used.store(true);
    slot_ = static_cast<int>(i);
    break;
  }
  assert(fd_ < 0 || slot_ >= 0);
  ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

TempFile::~TempFile() {
  if (fd_ >= 0) ::close(fd_);
  if (fd_ != -1 || slot_ >= 0) ::unlink(path_.c_str());
  if (slot_ >= 0) slots[static_cast<std::size_t>(slot_)].used.store(false);
}

bool TempFile::Close() {
  const int fd = fd_;
  fd_ = -2;  // closed, but the file is still ours to remove
  return fd >= 0 && ::close(fd) == 0;
}

void RemoveActiveTempFiles() {
  for (Slot& slot : slots) {
    if (slot.used.load()) ::unlink(slot.path);
  }
}

void RemoveStaleTempFiles(const std::string& book_path) {
  const auto [folder, name] = FolderAndName(book_path);
  // The book's own temporary files and those of its recovery file (".NAME.vev.recovery").
  const std::string prefixes[] = {"." + name + ".", ".." + name + ".recovery."};
  const auto is_stale = [&prefixes](std::string_view entry_name) {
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
    const std::string_view entry_name = entry->d_name;
    if (!is_stale(entry_name)) continue;
    const std::string path = folder + std::string(entry_name);
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) ::unlink(path.c_str());
  }
  ::closedir(dir);
}

}  // namespace vev::engine
