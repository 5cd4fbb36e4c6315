#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace vev::cli::testing {

struct VevRun {
  int status = -1;  // exit status, or -1 when the program did not exit normally
  std::string out;
  std::string err;
};

struct VevOptions {
  std::string input;                  // standard input
  long file_size_limit = -1;          // bytes a written file may reach; -1 for no limit
  std::vector<std::string> env = {};  // "NAME=VALUE" set for the run, "NAME" removed
};

// Runs the built vev with args, detached from any terminal so that it never waits for one.
VevRun RunVev(const std::vector<std::string>& args, const VevOptions& options = {});
inline VevRun RunVev(const std::vector<std::string>& args, std::string input) {
  VevOptions options;
  options.input = std::move(input);
  return RunVev(args, options);
}

// Makes an empty strong book at path whose key is cheap to derive, so that tests of many
// commands on a strong book stay quick; false when it could not be made.
bool MakeQuickStrongBook(const std::string& path, const std::string& password);

// A fresh folder, removed with everything in it when the object goes.
class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  std::string Path(std::string_view name) const;
  void Write(std::string_view name, std::string_view bytes) const;
  std::string Read(std::string_view name) const;

 private:
  std::filesystem::path root_;
};

}  // namespace vev::cli::testing
