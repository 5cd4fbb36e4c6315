/*
 * Spreads indexed work over threads that draw the next index from one shared atomic counter, with
 * the calling thread working too.
 */
#include "engine/parallel_for.h"

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

namespace vev::engine {

void ParallelFor(std::size_t n, const std::function<void(std::size_t)>& body, unsigned threads) {
  if (threads == 0) threads = std::max(1u, std::thread::hardware_concurrency());
  // With 8 threads and 3 items count is 3: two workers are started and the caller is the third.
  const auto count = static_cast<unsigned>(std::min<std::size_t>(threads, n));
  std::atomic<std::size_t> next = 0;
  auto run = [&] {
    for (std::size_t i = next++; i < n; i = next++) body(i);
  };
  if (count <= 1) {
    run();
    return;
  }
  std::vector<std::thread> workers;
  workers.reserve(count - 1);
  for (unsigned t = 1; t < count; ++t) workers.emplace_back(run);
  run();
  for (std::thread& worker : workers) worker.join();
}

}  // namespace vev::engine
