#pragma once

#include <cstddef>
#include <functional>

namespace vev::crypto::detail {

// From this many bytes (4 MiB) a single coding call is spread over two threads: one core's share
// of the memory bandwidth bounds these loops, and a second core adds its own. Below it nothing
// changes: there the text still sits in the caches, and a thread costs more to start than it
// saves. Tests lower it to cover the split cheaply.
std::size_t& BothCoresFrom();

// work(from, to) over [0, n) in pieces, each exactly once and none overlapping. From
// BothCoresFrom() bytes on, this thread and one other take the pieces in turn, so that a thread
// held up by other programs leaves more to the other; below it, one call work(0, n) here.
// work must not throw.
void InPiecesOnBothCores(std::size_t n,
                         const std::function<void(std::size_t from, std::size_t to)>& work);

}  // namespace vev::crypto::detail
