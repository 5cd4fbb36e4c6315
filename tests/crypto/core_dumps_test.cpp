/*
 * Forks a child that switches core dumps off and tells by its exit status whether the process
 * became non-dumpable with both core limits at zero; the parent waits for it and turns that status
 * into the test result.
 */
#include "crypto/core_dumps.h"

#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vev::crypto {
namespace {

TEST(CoreDumps, AfterwardsTheProcessIsNotDumpableAndHasNoCoreLimit) {
  // In a child, so that the test program itself stays debuggable.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    rlimit core{};
    const bool ok = DisableCoreDumps() && ::prctl(PR_GET_DUMPABLE) == 0 &&
                    ::getrlimit(RLIMIT_CORE, &core) == 0 && core.rlim_cur == 0 &&
                    core.rlim_max == 0;
    ::_exit(ok ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // A child killed by a signal has no exit status, so WIFEXITED keeps a crash from passing.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

}  // namespace
}  // namespace vev::crypto
