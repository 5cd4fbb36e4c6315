#include "app/heap_tuning.h"

#include <cstdint>
#include <cstdlib>  // defines __GLIBC__ under the GNU C library
#if defined(__GLIBC__)
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace vev::app {

void KeepLargeBuffersInTheHeap() {
#if defined(__GLIBC__)
  constexpr std::size_t kMiB = std::size_t{1} << 20;
  mallopt(M_MMAP_THRESHOLD, 64 * kMiB);
  mallopt(M_TRIM_THRESHOLD, 256 * kMiB);
  mallopt(M_TOP_PAD, 256 * kMiB);
  // A block the heap cannot yet hold makes it grow by the padding now; from that block to the
  // heap's end the kernel is asked for huge pages, of which 20 MB need a dozen faults, not 5,000.
  void* probe = std::malloc(kMiB);
  if (probe == nullptr) return;
  constexpr std::uintptr_t kHugePage = 2 * kMiB;
  const auto from = (reinterpret_cast<std::uintptr_t>(probe) + kHugePage - 1) & ~(kHugePage - 1);
  const auto to = reinterpret_cast<std::uintptr_t>(sbrk(0));
  // Best effort: without huge pages the heap works as before.
  if (to > from) (void)madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
  std::free(probe);
#endif
}

}  // namespace vev::app
