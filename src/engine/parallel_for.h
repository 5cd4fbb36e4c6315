#pragma once

#include <cstddef>
#include <functional>

namespace vev::engine {

// Runs body(i) once for every i in [0, n), spread over `threads` threads (0: one per hardware
// thread; never more than n). Indices are handed out one at a time as threads become free, so
// one large item does not hold up the rest. body must be safe to run on several threads at once
// for different indices; the call returns when every index has run.
void ParallelFor(std::size_t n, const std::function<void(std::size_t)>& body, unsigned threads = 0);

}  // namespace vev::engine
