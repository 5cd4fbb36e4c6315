#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vev::cli {

// A command given as one string ($VISUAL, --password-command) split into the program and its
// arguments the way a shell splits words: blanks separate, '...' keeps everything, "..." keeps
// everything but \" \\ \$ \`, a backslash outside quotes keeps the next character. No shell runs
// the command, so pipes, redirections, variables and globs are refused rather than passed on as
// words; false with a message in error.
[[nodiscard]] bool SplitCommandWords(std::string_view command, std::vector<std::string>& words,
                                     std::string& error);

}  // namespace vev::cli
