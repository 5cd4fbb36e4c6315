// The codec's vector paths against its scalar one: every path a processor may take gives the
// same bytes, whatever the length and the characters.
#include <gtest/gtest.h>

#include <iostream>
#include <random>
#include <string>
#include <vector>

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

}  // namespace
}  // namespace vev::crypto
