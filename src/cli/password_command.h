#pragma once

#include <string>
#include <string_view>

namespace vev::cli {

// Runs command (split by SplitCommandWords, without a shell) with its standard error on vev's and
// takes the first line of its standard output, without the line break: a password kept by a
// keyring or a password manager. stdin_busy: vev reads its own standard input, so the command
// gets /dev/null in its place. False with a message in error when the command cannot start,
// fails, or prints no line.
[[nodiscard]] bool RunPasswordCommand(std::string_view command, bool stdin_busy, std::string& line,
                                      std::string& error);

}  // namespace vev::cli
