/*
 * Runs the built program as a child process and hands back its exit status and everything it
 * wrote. RunVev puts the input in a file of a private TempFolder, forks, lets the child redirect
 * its streams and apply the options before exec, and reads the output files only once the child
 * has ended. MakeQuickStrongBook bypasses the program and calls the engine directly.
 */
#include "cli/run_vev.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

#include "engine/book.h"

namespace vev::cli::testing {

TempFolder::TempFolder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "vev_cli_XXXXXX").string();
  // mkdtemp fills in the X's in place, so pattern must be a writable buffer, and root_ is taken
  // from it only afterwards.
  if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  root_ = pattern;
}

TempFolder::~TempFolder() {
  // The error_code overload reports failure without throwing; an exception leaving a destructor
  // would end the test program.
  std::error_code ignored;
  std::filesystem::remove_all(root_, ignored);
}

std::string TempFolder::Path(std::string_view name) const {
  return (root_ / name).string();
}

void TempFolder::Write(std::string_view name, std::string_view bytes) const {
  std::ofstream file(root_ / name, std::ios::binary | std::ios::trunc);
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string TempFolder::Read(std::string_view name) const {
  std::ifstream file(root_ / name, std::ios::binary);
  // The marker tells an absent file from an empty one, so a before-and-after comparison notices a
  // file that vanished.
  if (!file) return "<missing>";
  return std::string(std::istreambuf_iterator<char>(file), {});
}

bool MakeQuickStrongBook(const std::string& path, const std::string& password) {
  return engine::CreateBookFile(path, password, /*strong=*/true,
                                crypto::KdfLimits{1, std::uint64_t{1} << 20}) ==
         engine::Result::kOk;
}

VevRun RunVev(const std::vector<std::string>& args, const VevOptions& options) {
  // Files rather than pipes: nothing can block however much the program reads or writes.
  TempFolder io;
  io.Write("in", options.input);
  std::string in = io.Path("in"), out = io.Path("out"), err = io.Path("err");

  std::vector<char*> argv;
  std::string program = VEV_BINARY;
  argv.push_back(program.data());
  std::vector<std::string> copies = args;
  // argv points into program and copies, so neither may change between here and execv.
  for (std::string& arg : copies) argv.push_back(arg.data());
  argv.push_back(nullptr);

  pid_t pid = ::fork();
  if (pid == 0) {
    ::setsid();  // no controlling terminal: /dev/tty cannot be opened
    if (!std::freopen(in.c_str(), "rb", stdin) || !std::freopen(out.c_str(), "wb", stdout) ||
        !std::freopen(err.c_str(), "wb", stderr)) {
      ::_exit(126);
    }
    for (const std::string& setting : options.env) {
      // Only the first '=' splits: "A=b=c" sets A to "b=c".
      const std::size_t equals = setting.find('=');
      if (equals == std::string::npos) {
        ::unsetenv(setting.c_str());
      } else {
        ::setenv(setting.substr(0, equals).c_str(), setting.c_str() + equals + 1, 1);
      }
    }
    // Zero is a real limit. The limit survives exec and also covers the redirected output and
    // error files.
    if (options.file_size_limit >= 0) {
      rlimit limit{static_cast<rlim_t>(options.file_size_limit),
                   static_cast<rlim_t>(options.file_size_limit)};
      ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  VevRun run;
  int wstatus = 0;
  // A failed fork or a death by signal leaves status at -1.
  if (pid > 0 && ::waitpid(pid, &wstatus, 0) == pid && WIFEXITED(wstatus)) {
    run.status = WEXITSTATUS(wstatus);
  }
  run.out = io.Read("out");
  run.err = io.Read("err");
  return run;
}

}  // namespace vev::cli::testing
