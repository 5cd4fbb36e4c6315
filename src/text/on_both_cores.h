#pragma once

#include <cstddef>
#include <functional>

namespace vev::text {

// Runs work(0) .. work(count - 1), each once, on this thread and one other, each taking the next
// index not yet taken, so that a thread held up by other programs leaves more to the other. An
// exception from work stops both threads and is thrown here once they have stopped.
void OnBothCores(std::size_t count, const std::function<void(std::size_t index)>& work);

}  // namespace vev::text
