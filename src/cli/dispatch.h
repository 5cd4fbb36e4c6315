#pragma once

#include <span>

namespace vev::cli {

// Runs the command that the arguments (without the program name) ask for; the exit status.
int Dispatch(std::span<char* const> args);

}  // namespace vev::cli
