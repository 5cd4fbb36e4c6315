#include "crypto/both_cores.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <system_error>
#include <thread>

namespace vev::crypto::detail {
namespace {

// Pieces short enough for the two threads to even out, long enough to stream long runs.
constexpr std::size_t kPiece = std::size_t{256} << 10;

// The pieces of one call, taken in turn. The other thread owns a share of this, as it may start
// only after this thread has done every piece; work is called only for a piece taken, and the
// caller waits for every taken piece to be done, so work outlives every call of it.
struct Pieces {
  Pieces(std::size_t n, std::size_t piece,
         const std::function<void(std::size_t, std::size_t)>& work)
      : n(n), piece(piece), work(work) {}

  void Take() {
    for (std::size_t from = next.fetch_add(piece); from < n; from = next.fetch_add(piece)) {
      const std::size_t to = std::min(n, from + piece);
      work(from, to);
      if (done.fetch_add(to - from) + (to - from) == n) done.notify_all();
    }
  }

  void WaitUntilDone() {
    for (std::size_t d = done.load(); d < n; d = done.load()) done.wait(d);
  }

  const std::size_t n;
  const std::size_t piece;
  const std::function<void(std::size_t, std::size_t)>& work;
  std::atomic<std::size_t> next{0};
  std::atomic<std::size_t> done{0};  // bytes finished
};

}  // namespace

void SpreadOverBothCores(std::size_t n,
                         const std::function<void(std::size_t from, std::size_t to)>& work) {
  static const bool one_core = std::thread::hardware_concurrency() < 2;
  if (one_core) return work(0, n);
  // (Tests lower the threshold, and with it the pieces, to have many of them.)
  const std::size_t piece = std::clamp<std::size_t>(BothCoresFrom() / 4, 1, kPiece);
  const auto pieces = std::make_shared<Pieces>(n, piece, work);
  try {
    // Not joined: a thread that other programs keep from starting must not hold up this call.
    std::thread([pieces] { pieces->Take(); }).detach();
  } catch (const std::system_error&) {
    // No second thread to be had: this one takes every piece.
  }
  pieces->Take();
  pieces->WaitUntilDone();
}

}  // namespace vev::crypto::detail
