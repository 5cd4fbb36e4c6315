#include <signal.h>

#include <exception>
#include <new>
#include <span>

#include "cli/dispatch.h"
#include "cli/terminal_io.h"
#include "crypto/core_dumps.h"

int main(int argc, char** argv) {
  // A file-size limit must make a write fail with an error, not kill the program half-way.
  ::signal(SIGXFSZ, SIG_IGN);
  (void)vev::crypto::DisableCoreDumps();  // best effort: a refusal leaves the tool usable
  try {
    return vev::cli::Dispatch(std::span<char* const>(argv + 1, argc > 0 ? argc - 1 : 0));
  } catch (const std::bad_alloc&) {
    return vev::cli::Fail("out of memory");
  } catch (const std::exception& e) {
    return vev::cli::Fail(e.what());
  }
}
