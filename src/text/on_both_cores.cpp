#include "text/on_both_cores.h"

#include <atomic>
#include <future>
#include <system_error>

namespace vev::text {

void OnBothCores(std::size_t count, const std::function<void(std::size_t index)>& work) {
  std::atomic<std::size_t> next{0};
  auto take_turns = [&] {
    for (std::size_t i = next++; i < count; i = next++) work(i);
  };
  std::future<void> other;
  if (count > 1) {
    try {
      other = std::async(std::launch::async, take_turns);
    } catch (const std::system_error&) {
      // No second thread to be had: this one does it all.
    }
  }
  try {
    take_turns();
  } catch (...) {
    next = count;
    if (other.valid()) other.wait();
    throw;
  }
  if (other.valid()) other.get();
}

}  // namespace vev::text
