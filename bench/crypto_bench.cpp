// Throughput of the cipher suite against a plain copy of the same number of bytes. The main
// benchmarks write into a result buffer kept across iterations, as BM_Memcpy does, so they
// measure the codec; the *_NewString ones call the returning forms and so also pay for a fresh
// result (page faults included, which dominate at 16 MiB on some virtual machines).

#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "crypto/both_cores.h"
#include "crypto/fast_hash.h"
#include "crypto/hex16.h"
#include "crypto/hex_loops.h"
#include "crypto/mseq.h"

namespace {

namespace crypto = vev::crypto;

std::string RandomBytes(std::size_t n) {
  std::mt19937 rng(7);
  std::string s(n, '\0');
  for (auto& c : s) c = static_cast<char>(rng());
  return s;
}

const std::string& BookKey() {
  static const std::string key = crypto::DeriveBookKey("bench password");
  return key;
}

std::size_t Size(const benchmark::State& state) {
  return static_cast<std::size_t>(state.range(0));
}

void SetBytes(benchmark::State& state, std::size_t input_size) {
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(input_size));
}

// Runs op(input, out) with one result buffer for all iterations.
template <typename Op>
void RunReusing(benchmark::State& state, const std::string& input, Op op) {
  std::string out;
  op(input, out);
  for (auto _ : state) {
    op(input, out);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  SetBytes(state, input.size());
}

template <typename Op>
void RunNewString(benchmark::State& state, const std::string& input, Op op) {
  for (auto _ : state) benchmark::DoNotOptimize(op(input));
  SetBytes(state, input.size());
}

std::string HexInput(std::size_t hex_size) {
  return crypto::StrToHex(RandomBytes(hex_size / 2));
}
std::string CipherInput(std::size_t hex_size) {
  return crypto::EncryptToHex(RandomBytes(hex_size / 2), BookKey());
}

void BM_Memcpy(benchmark::State& state) {
  const std::string src = RandomBytes(Size(state));
  std::string dst(src.size(), '\0');
  for (auto _ : state) {
    std::memcpy(dst.data(), src.data(), src.size());
    benchmark::DoNotOptimize(dst.data());
    benchmark::ClobberMemory();
  }
  SetBytes(state, src.size());
}

void BM_StrToHex(benchmark::State& state) {
  RunReusing(state, RandomBytes(Size(state)),
             [](const std::string& in, std::string& out) { crypto::StrToHex(in, out); });
}

void BM_HexToStr(benchmark::State& state) {
  RunReusing(state, HexInput(Size(state)),
             [](const std::string& in, std::string& out) { crypto::HexToStr(in, out); });
}

void BM_EncryptToHex(benchmark::State& state) {
  RunReusing(state, RandomBytes(Size(state)), [](const std::string& in, std::string& out) {
    crypto::EncryptToHex(in, BookKey(), out);
  });
}

void BM_DecryptFromHex(benchmark::State& state) {
  RunReusing(state, CipherInput(Size(state)), [](const std::string& in, std::string& out) {
    crypto::DecryptFromHex(in, BookKey(), out);
  });
}

void BM_StrToHex_NewString(benchmark::State& state) {
  RunNewString(state, RandomBytes(Size(state)),
               [](const std::string& in) { return crypto::StrToHex(in); });
}

void BM_HexToStr_NewString(benchmark::State& state) {
  RunNewString(state, HexInput(Size(state)),
               [](const std::string& in) { return crypto::HexToStr(in); });
}

void BM_EncryptToHex_NewString(benchmark::State& state) {
  RunNewString(state, RandomBytes(Size(state)),
               [](const std::string& in) { return crypto::EncryptToHex(in, BookKey()); });
}

void BM_DecryptFromHex_NewString(benchmark::State& state) {
  RunNewString(state, CipherInput(Size(state)),
               [](const std::string& in) { return crypto::DecryptFromHex(in, BookKey()); });
}

// The same on the SSE2 path only, as a processor without AVX2 runs them.
template <void (*Bench)(benchmark::State&)>
void OnSse2(benchmark::State& state) {
  crypto::detail::SimdInUse() = crypto::detail::Simd::kSse2;
  Bench(state);
  crypto::detail::SimdInUse() = crypto::detail::BestSimd();
}
void BM_StrToHex_Sse2(benchmark::State& state) {
  OnSse2<BM_StrToHex>(state);
}
void BM_DecryptFromHex_Sse2(benchmark::State& state) {
  OnSse2<BM_DecryptFromHex>(state);
}

// The same on one core, as a call below the size that spreads over both runs.
template <void (*Bench)(benchmark::State&)>
void OnOneCore(benchmark::State& state) {
  std::size_t& from = crypto::detail::BothCoresFrom();
  const std::size_t before = from;
  from = std::numeric_limits<std::size_t>::max();
  Bench(state);
  from = before;
}
void BM_StrToHex_OneCore(benchmark::State& state) {
  OnOneCore<BM_StrToHex>(state);
}
void BM_DecryptFromHex_OneCore(benchmark::State& state) {
  OnOneCore<BM_DecryptFromHex>(state);
}

BENCHMARK(BM_Memcpy)->Arg(4 << 10)->Arg(16 << 20);
BENCHMARK(BM_StrToHex)->Arg(4 << 10)->Arg(16 << 20);
BENCHMARK(BM_HexToStr)->Arg(4 << 10)->Arg(16 << 20);
BENCHMARK(BM_EncryptToHex)->Arg(4 << 10)->Arg(16 << 20);
BENCHMARK(BM_DecryptFromHex)->Arg(4 << 10)->Arg(16 << 20);
BENCHMARK(BM_StrToHex_NewString)->Arg(4 << 10)->Arg(16 << 20);
BENCHMARK(BM_HexToStr_NewString)->Arg(4 << 10)->Arg(16 << 20);
BENCHMARK(BM_EncryptToHex_NewString)->Arg(4 << 10)->Arg(16 << 20);
BENCHMARK(BM_DecryptFromHex_NewString)->Arg(4 << 10)->Arg(16 << 20);
BENCHMARK(BM_StrToHex_Sse2)->Arg(4 << 10)->Arg(16 << 20);
BENCHMARK(BM_DecryptFromHex_Sse2)->Arg(4 << 10)->Arg(16 << 20);
// Around the size from which one call spreads over both cores.
BENCHMARK(BM_Memcpy)->Arg(2 << 20)->Arg(4 << 20)->Arg(8 << 20);
BENCHMARK(BM_StrToHex)->Arg(2 << 20)->Arg(4 << 20)->Arg(8 << 20);
BENCHMARK(BM_StrToHex_OneCore)->Arg(2 << 20)->Arg(4 << 20)->Arg(8 << 20)->Arg(16 << 20);
BENCHMARK(BM_DecryptFromHex)->Arg(2 << 20)->Arg(4 << 20)->Arg(8 << 20);
BENCHMARK(BM_DecryptFromHex_OneCore)->Arg(2 << 20)->Arg(4 << 20)->Arg(8 << 20)->Arg(16 << 20);

}  // namespace

BENCHMARK_MAIN();
