#pragma once

#include <string>

#include "cli/command.h"
#include "engine/book_lock.h"

namespace vev::cli {

// Takes the lock of the book at path for a command that changes it. When another program holds
// it, says so on standard error after a second, naming the program when it can, and gives up
// after --wait seconds: kExitOk with lock held, or the exit code of the failure.
int TakeBookLock(const Invocation& invocation, const std::string& path, engine::BookLock& lock);

}  // namespace vev::cli
