/*
 * Takes a book's lock, waiting a limited time and telling the user about it. The notice and the
 * final failure message share the holder's name through one local variable.
 */
#include "cli/lock_wait.h"

#include <chrono>
#include <cmath>
#include <cstdio>

#include "cli/terminal_io.h"

namespace vev::cli {
namespace {

std::string HeldBy(const std::string& holder) {
  return holder.empty() ? "another program" : "another program (" + holder + ")";
}

// %g drops trailing zeros, so 30.0 is shown as "30" and 2.5 as "2.5".
std::string Seconds(double seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", seconds);
  return text;
}

}  // namespace

int TakeBookLock(const Invocation& invocation, const std::string& path, engine::BookLock& lock) {
  // Rounded to the nearest millisecond: 1.5 seconds become 1500.
  const auto timeout = std::chrono::milliseconds(std::llround(invocation.wait_seconds * 1000));
  std::string holder;
  const engine::LockWait wait{
      .timeout = timeout,
      .notice_after = std::chrono::milliseconds(1000),
      .waiting =
          [&](const std::string& found) {
            // Kept for the message printed if the wait runs out.
            holder = found;
            const std::string line = "vev: waiting for " + HeldBy(found) + ", which holds " + path +
                                     " open for writing (giving up after " +
                                     Seconds(invocation.wait_seconds) + " s; see --wait)\n";
            std::fputs(line.c_str(), stderr);
          },
      .cancelled = {},
  };
  lock = engine::BookLock::AcquireWithin(path, wait);
  if (!lock.Busy()) return kExitOk;  // held, or no file: the read that follows says why
  // Still empty when no notice supplied a name, so the holder is looked up once more.
  if (holder.empty()) holder = engine::LockHolder(path);
  return Fail("gave up waiting for " + HeldBy(holder) + " to finish writing " + path +
              "; nothing was changed");
}

}  // namespace vev::cli
