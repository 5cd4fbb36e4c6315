#pragma once

#include <cstddef>
#include <functional>

namespace vev::crypto::detail {

// From this many bytes (4 MiB) a single coding call is spread over two threads: one core's share
// of the memory bandwidth bounds these loops, and a second core adds its own. Below it nothing
// changes: there the text still sits in the caches, and a thread costs more to start than it
// saves. Tests lower it to cover the split cheaply.
inline std::size_t& BothCoresFrom() {
  static std::size_t from = std::size_t{4} << 20;
  return from;
}

// work(from, to) over [0, n) in pieces, each exactly once and none overlapping, on this thread and
// one other, which take the pieces in turn, so that a thread held up by other programs leaves more
// to the other. work must not throw.
void SpreadOverBothCores(std::size_t n,
                         const std::function<void(std::size_t from, std::size_t to)>& work);

// The same from BothCoresFrom() bytes on; below it, one call work(0, n) here, at no more cost
// than the call itself.
template <typename Work>
void InPiecesOnBothCores(std::size_t n, const Work& work) {
  if (n < BothCoresFrom()) return work(std::size_t{0}, n);
  SpreadOverBothCores(n, std::cref(work));
}

}  // namespace vev::crypto::detail
