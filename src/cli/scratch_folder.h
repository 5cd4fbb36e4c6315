#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>
#include <vector>

namespace vev::cli {

// A folder that only this user can enter, for a record's plain text while an editor has it:
// made in $XDG_RUNTIME_DIR, else in /dev/shm, else (said on standard error) in $TMPDIR or /tmp.
// Everything in it, an editor's swap and backup files included, is overwritten with zeros and
// removed when the object goes, and by a signal that ends vev, which also ends the editor.
class ScratchFolder {
 public:
  ScratchFolder() = default;
  ~ScratchFolder() { Clean(); }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  // Makes the folder and sets the signal handlers; false with a message in error.
  [[nodiscard]] bool Make(std::string& error);
  // Writes a new private file (mode 0600) named name in the folder; its path, or empty.
  std::string WriteFile(std::string_view name, std::string_view bytes);
  // Runs the editor's words with path added and waits for it. While it runs, Ctrl-C and
  // Ctrl-\ are the editor's alone. The exit status as waitpid gives it; -1 when it could not
  // be started, with a message in error.
  int RunEditor(const std::vector<std::string>& words, const std::string& path, std::string& error);
  // Overwrites and removes everything and the folder; the signal handlers go.
  void Clean();

 private:
  std::string path_;
  bool handlers_set_ = false;
};

}  // namespace vev::cli
