/*
 * Keeps plain text in a private folder while an external editor works on it, and wipes the folder
 * afterwards or when an ending signal arrives. Make comes first: it picks the place, creates the
 * folder and installs the handlers. WriteFile then puts the text there, RunEditor waits for the
 * editor, and Clean wipes. A signal handler cannot reach the object, so the folder's path, the
 * editor's id and the terminal settings are held in globals, which have room for one live folder
 * at a time.
 */
#include "cli/scratch_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "cli/ending_signals.h"

extern char** environ;

namespace vev::cli {
namespace {

constexpr long kTmpfsMagic = 0x01021994;
constexpr long kRamfsMagic = 0x858458f6;

// What a signal handler needs, set before the handlers are: the folder, the running editor and
// the terminal's settings from before it ran.
char g_folder[4096];
volatile pid_t g_editor = -1;
int g_tty_fd = -1;
termios g_tty_settings;
struct sigaction g_previous[NSIG];
const char kZeros[1 << 14] = {};

// Overwrites a regular file's bytes and removes the entry. Safe in a signal handler.
void WipeEntry(int dir, const char* name) {
  // O_NOFOLLOW keeps a link's target from being zeroed, and O_NONBLOCK keeps a FIFO without a
  // reader from hanging the open. When the open fails, removal is still tried below.
  const int fd = ::openat(dir, name, O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd >= 0) {
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
      for (off_t left = st.st_size; left > 0;) {
        const ssize_t n = ::write(
            fd, kZeros,
            static_cast<std::size_t>(std::min<off_t>(left, static_cast<off_t>(sizeof kZeros))));
        if (n <= 0) break;
        left -= n;
      }
      ::fdatasync(fd);
    }
    ::close(fd);
  }
  if (::unlinkat(dir, name, 0) != 0) ::unlinkat(dir, name, AT_REMOVEDIR);
}

// Wipes every entry of the folder and removes it. Safe in a signal handler: it reads the folder
// with getdents64, which allocates nothing.
void WipeFolder(const char* path) {
  const int dir = ::open(path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (dir < 0) return;
  // An editor may add a file while the folder is read: read it again until it is empty.
  for (int round = 0; round < 4; ++round) {
    ::lseek(dir, 0, SEEK_SET);
    alignas(dirent64) char entries[4096];
    bool any = false;
    for (;;) {
      const ssize_t n = ::getdents64(dir, entries, sizeof entries);
      if (n <= 0) break;
      for (ssize_t at = 0; at < n;) {
        const auto* entry = reinterpret_cast<const dirent64*>(entries + at);
        // Advanced before the names are tested, so that skipping . and .. still moves on to the
        // next entry.
        at += entry->d_reclen;
        const char* name = entry->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
        WipeEntry(dir, name);
        any = true;
      }
    }
    // A folder with three files normally takes two rounds: one removes them, the next finds
    // nothing. The limit of four ends the loop when an entry cannot be removed.
    if (!any) break;
  }
  ::close(dir);
  ::rmdir(path);
}

// The editor is killed and reaped first, so that it cannot write into the folder during the wipe.
// At the end the default action is restored and the signal raised again, so that the parent
// process sees vev ended by that signal.
extern "C" void WipeAndDie(int sig) {
  const pid_t editor = g_editor;
  if (editor > 0) {
    ::kill(editor, SIGKILL);  // at once: an editor that saves on SIGTERM writes the text again
    ::waitpid(editor, nullptr, 0);
  }
  // A killed editor has no chance to leave its own screen mode, so the saved settings are put back
  // here.
  if (g_tty_fd >= 0) ::tcsetattr(g_tty_fd, TCSAFLUSH, &g_tty_settings);
  if (g_folder[0] != '\0') WipeFolder(g_folder);
  ::signal(sig, SIG_DFL);
  ::raise(sig);
}

bool IsMemoryBacked(const std::string& path) {
  struct statfs fs {};
  return ::statfs(path.c_str(), &fs) == 0 && (static_cast<long>(fs.f_type) == kTmpfsMagic ||
                                              static_cast<long>(fs.f_type) == kRamfsMagic);
}

// $XDG_RUNTIME_DIR as the system makes it: this user's folder, closed to everyone else.
bool IsRuntimeFolder(const char* path) {
  struct stat st {};
  return path && *path == '/' && ::lstat(path, &st) == 0 && S_ISDIR(st.st_mode) &&
         st.st_uid == ::getuid() && (st.st_mode & 077) == 0;
}

}  // namespace

bool ScratchFolder::Make(std::string& error) {
  std::string base;
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); IsRuntimeFolder(runtime)) {
    base = runtime;
  } else if (IsMemoryBacked("/dev/shm")) {
    base = "/dev/shm";
  } else {
    const char* tmp = std::getenv("TMPDIR");
    base = tmp && *tmp ? tmp : "/tmp";
    if (!IsMemoryBacked(base)) {
      const std::string line =
          "vev: warning: no folder in memory was found; the plain text is "
          "written to " +
          base + " while it is edited, and wiped after\n";
      std::fputs(line.c_str(), stderr);
    }
  }
  std::string pattern = base + "/vev-edit-XXXXXX";
  // The size test leaves room for the terminating null: a path of 4095 characters is the longest
  // that fits g_folder.
  if (pattern.size() >= sizeof g_folder || !::mkdtemp(pattern.data())) {
    error = "could not make a private folder in " + base + ": " + std::strerror(errno);
    return false;
  }
  path_ = pattern;
  std::memcpy(g_folder, path_.c_str(), path_.size() + 1);
  struct sigaction action {};
  action.sa_handler = WipeAndDie;
  sigemptyset(&action.sa_mask);
  for (int sig : kEndingSignals) ::sigaction(sig, &action, &g_previous[sig]);
  handlers_set_ = true;
  return true;
}

std::string ScratchFolder::WriteFile(std::string_view name, std::string_view bytes) {
  const std::string path = path_ + "/" + std::string(name);
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return {};
  bool ok = true;
  for (std::size_t done = 0; ok && done < bytes.size();) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    // A write of 0 bytes counts as a failure, or the loop might never end.
    ok = n > 0;
    if (ok) done += static_cast<std::size_t>(n);
  }
  // close stands first so that it runs even after a failed write; an error it reports also fails
  // the call.
  ok = ::close(fd) == 0 && ok;
  return ok ? path : std::string();
}

int ScratchFolder::RunEditor(const std::vector<std::string>& words, const std::string& path,
                             std::string& error) {
  std::vector<std::string> args = words;
  args.push_back(path);
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);

  g_tty_fd = ::open("/dev/tty", O_RDWR | O_CLOEXEC | O_NOCTTY);
  if (g_tty_fd >= 0 && ::tcgetattr(g_tty_fd, &g_tty_settings) != 0) {
    ::close(g_tty_fd);
    g_tty_fd = -1;
  }
  // Ctrl-C and Ctrl-\ reach the whole foreground group; they are the editor's to handle.
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  struct sigaction interrupt {
  }, quit{};
  ::sigaction(SIGINT, &ignore, &interrupt);
  ::sigaction(SIGQUIT, &ignore, &quit);

  // A child inherits ignored signals and the signal mask, and the spawn below happens with signals
  // blocked. These attributes undo both, so that the editor can receive Ctrl-C and ending signals.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGINT);
  sigaddset(&defaults, SIGQUIT);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

  // The editor's id is known to the handlers before a signal can ask for it.
  sigset_t blocked, before;
  sigfillset(&blocked);
  ::sigprocmask(SIG_BLOCK, &blocked, &before);
  pid_t pid = -1;
  int spawned = ::posix_spawnp(&pid, argv[0], nullptr, &attributes, argv.data(), environ);
  // Only the single word editor falls back to vi, with the path still as its argument; another
  // missing editor is reported as an error.
  if (spawned == ENOENT && words.size() == 1 && words[0] == "editor") {
    argv[0] = const_cast<char*>("vi");
    spawned = ::posix_spawnp(&pid, argv[0], nullptr, &attributes, argv.data(), environ);
  }
  // Set while signals are still blocked: a signal between the spawn and this line would otherwise
  // find -1 and leave the editor running.
  if (spawned == 0) g_editor = pid;
  ::sigprocmask(SIG_SETMASK, &before, nullptr);
  posix_spawnattr_destroy(&attributes);

  int status = -1;
  if (spawned != 0) {
    error = "could not run the editor " + std::string(argv[0]) + ": " + std::strerror(spawned);
  } else {
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }
  ::sigprocmask(SIG_BLOCK, &blocked, &before);
  // Once waitpid has reaped the editor, its id may go to another process, which the handler must
  // not kill.
  g_editor = -1;
  ::sigprocmask(SIG_SETMASK, &before, nullptr);
  ::sigaction(SIGINT, &interrupt, nullptr);
  ::sigaction(SIGQUIT, &quit, nullptr);
  if (g_tty_fd >= 0) ::close(g_tty_fd);
  g_tty_fd = -1;
  return status;
}

void ScratchFolder::Clean() {
  // Empty before Make succeeds and after a first Clean, so the destructor can call this again
  // without effect.
  if (path_.empty()) return;
  // Wiped while the handlers and g_folder are still in place, so that a signal arriving midway
  // still leads to a wipe.
  WipeFolder(path_.c_str());
  path_.clear();
  if (handlers_set_) {
    for (int sig : kEndingSignals) ::sigaction(sig, &g_previous[sig], nullptr);
    handlers_set_ = false;
  }
  g_folder[0] = '\0';
}

}  // namespace vev::cli
