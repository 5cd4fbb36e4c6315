// The codec's vector paths against its scalar one: every path a processor may take, on one core
// or spread over two, gives the same bytes, whatever the length and the characters.
#include <gtest/gtest.h>

#include <atomic>
#include <iostream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "crypto/both_cores.h"
#include "crypto/hex16.h"
#include "crypto/hex_loops.h"
#include "crypto/mseq.h"

namespace vev::crypto {
namespace {

using detail::Simd;

// The paths this processor can take, the scalar one first.
std::vector<Simd> Paths() {
  std::vector<Simd> paths;
  for (Simd simd : {Simd::kNone, Simd::kSse2, Simd::kAvx2, Simd::kAvx512}) {
    if (simd <= detail::BestSimd()) paths.push_back(simd);
  }
  return paths;
}

// Runs on the given path for as long as it lives.
class OnPath {
 public:
  explicit OnPath(Simd simd) : before_(detail::SimdInUse()) { detail::SimdInUse() = simd; }
  ~OnPath() { detail::SimdInUse() = before_; }
  OnPath(const OnPath&) = delete;
  OnPath& operator=(const OnPath&) = delete;

 private:
  Simd before_;
};

// Spreads calls of at least from bytes over both cores for as long as it lives.
class BothCoresFrom {
 public:
  explicit BothCoresFrom(std::size_t from) : before_(detail::BothCoresFrom()) {
    detail::BothCoresFrom() = from;
  }
  ~BothCoresFrom() { detail::BothCoresFrom() = before_; }
  BothCoresFrom(const BothCoresFrom&) = delete;
  BothCoresFrom& operator=(const BothCoresFrom&) = delete;

 private:
  std::size_t before_;
};

std::string RandomBytes(std::mt19937& rng, std::size_t n) {
  std::string s(n, '\0');
  for (char& c : s) c = static_cast<char>(rng());
  return s;
}

struct Outputs {
  std::string hex, bytes, plain, sealed;
  bool operator==(const Outputs&) const = default;
};

TEST(SimdPaths, EveryPathGivesTheScalarPathsBytes) {
  if (detail::BestSimd() != Simd::kAvx512) {
    std::cout << "this processor has no AVX-512: only the narrower paths are compared\n";
  }
  std::mt19937 rng(11);
  std::vector<std::size_t> lengths;
  for (std::size_t n = 0; n <= 100; ++n) lengths.push_back(n);
  for (std::size_t edge : {128u, 4096u, 16384u, 2 * 16384u}) {
    for (std::size_t d = 0; d <= 40; d += 7) lengths.insert(lengths.end(), {edge - d, edge + d});
  }
  // From this size the digits bypass the caches, after a few bytes one by one.
  lengths.insert(lengths.end(), {1u << 20, (1u << 20) + 45});
  const std::string key = RandomBytes(rng, 32);
  for (std::size_t n : lengths) {
    const std::string bytes = RandomBytes(rng, n);
    const std::string any_chars = RandomBytes(rng, 2 * n + 1);
    std::vector<Outputs> outputs;
    for (Simd path : Paths()) {
      const OnPath on(path);
      outputs.push_back({StrToHex(bytes), HexToStr(any_chars), DecryptFromHex(any_chars, key),
                         EncryptToHex(bytes, key)});
    }
    for (std::size_t p = 1; p < outputs.size(); ++p) {
      ASSERT_EQ(outputs[p], outputs[0]) << "length " << n << " path " << p;
    }
  }
}

TEST(SimdPaths, EveryPathOnBothCoresGivesTheScalarPathsBytes) {
  // A low threshold gives pieces of a quarter of it: sizes about it and odd tails, and sizes
  // whose digits go around the caches piece by piece.
  constexpr std::size_t kFrom = 4096;
  std::mt19937 rng(12);
  const std::string key = RandomBytes(rng, 32);
  for (std::size_t n : {kFrom - 1, kFrom, kFrom + 1, kFrom + 63, kFrom + 1023, 5 * kFrom + 7,
                        std::size_t{1} << 20, (std::size_t{1} << 20) + 45}) {
    const std::string bytes = RandomBytes(rng, n);
    const std::string any_chars = RandomBytes(rng, 2 * n + 1);
    Outputs scalar;
    {
      const OnPath on(Simd::kNone);
      scalar = {StrToHex(bytes), HexToStr(any_chars), DecryptFromHex(any_chars, key), ""};
    }
    const BothCoresFrom split(kFrom);
    for (Simd path : Paths()) {
      const OnPath on(path);
      std::string to_bytes(n, '\0');
      HexToBytes(any_chars, to_bytes.data());
      const Outputs split_outputs{StrToHex(bytes), HexToStr(any_chars),
                                  DecryptFromHex(any_chars, key), ""};
      ASSERT_EQ(split_outputs, scalar) << "length " << n << " path " << static_cast<int>(path);
      ASSERT_EQ(to_bytes, scalar.bytes) << "length " << n << " path " << static_cast<int>(path);
    }
  }
}

TEST(BothCores, EveryByteIsWorkedOnceInPiecesThatDoNotOverlap) {
  constexpr std::size_t kFrom = 64;
  const BothCoresFrom split(kFrom);
  for (std::size_t n : {std::size_t{0}, std::size_t{1}, kFrom - 1, kFrom, kFrom + 1,
                        kFrom + kFrom / 4 - 1, 1000 * kFrom + 3}) {
    const auto times = std::make_unique<std::atomic<int>[]>(n + 1);
    std::atomic<int> calls{0};
    detail::InPiecesOnBothCores(n, [&](std::size_t from, std::size_t to) {
      ASSERT_LE(from, to);
      ASSERT_LE(to, n);
      for (std::size_t i = from; i < to; ++i) ++times[i];
      ++calls;
    });
    for (std::size_t i = 0; i < n; ++i) ASSERT_EQ(times[i], 1) << "byte " << i << " of " << n;
    // Below the threshold one call does it all.
    if (n < kFrom) {
      EXPECT_EQ(calls, 1) << n;
    }
  }
}

}  // namespace
}  // namespace vev::crypto
