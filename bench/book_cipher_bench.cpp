// Sealing and opening one record's text through each book cipher, beside a plain copy of the same
// number of bytes: the strong cipher (XChaCha20-Poly1305, then hexadecimal) against the classic.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>

#include "engine/book_cipher.h"

namespace {

using vev::engine::BookCipher;
using vev::engine::FieldKind;

std::string RandomText(std::size_t n) {
  std::mt19937 rng(7);
  std::string s(n, '\0');
  for (auto& c : s) c = static_cast<char>(rng());
  return s;
}

std::size_t Size(const benchmark::State& state) {
  return static_cast<std::size_t>(state.range(0));
}

void SetBytes(benchmark::State& state, std::size_t size) {
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(size));
}

const BookCipher& Strong() {
  // Smallest key derivation: its cost is not what is measured here.
  static const auto book = vev::engine::MakeStrongBook("bench password", {1, 8192});
  return *book->cipher;
}

const BookCipher& Classic() {
  static const auto cipher = vev::engine::MakeClassicCipher("bench password");
  return *cipher;
}

void BM_Memcpy(benchmark::State& state) {
  const std::string src = RandomText(Size(state));
  std::string dst(src.size(), '\0');
  for (auto _ : state) {
    std::memcpy(dst.data(), src.data(), src.size());
    benchmark::DoNotOptimize(dst.data());
    benchmark::ClobberMemory();
  }
  SetBytes(state, src.size());
}

void Seal(benchmark::State& state, const BookCipher& cipher) {
  const std::string text = RandomText(Size(state));
  for (auto _ : state) benchmark::DoNotOptimize(cipher.Seal(text, 3, FieldKind::kBody));
  SetBytes(state, text.size());
}

// Into one buffer reused from record to record, as the book's readers open values.
void Open(benchmark::State& state, const BookCipher& cipher) {
  const std::string text = RandomText(Size(state));
  const std::string stored = cipher.Seal(text, 3, FieldKind::kBody);
  std::string plain;
  for (auto _ : state) {
    if (!cipher.OpenInto(stored, 3, FieldKind::kBody, plain)) state.SkipWithError("not opened");
    benchmark::DoNotOptimize(plain.data());
  }
  SetBytes(state, text.size());
}

// Into a new string each time: what a single value costs with its memory.
void BM_OpenRecordNewString(benchmark::State& state) {
  const std::string text = RandomText(Size(state));
  const std::string stored = Strong().Seal(text, 3, FieldKind::kBody);
  for (auto _ : state) benchmark::DoNotOptimize(Strong().Open(stored, 3, FieldKind::kBody));
  SetBytes(state, text.size());
}

void BM_SealRecord(benchmark::State& state) {
  Seal(state, Strong());
}
void BM_OpenRecord(benchmark::State& state) {
  Open(state, Strong());
}
void BM_SealRecordClassic(benchmark::State& state) {
  Seal(state, Classic());
}
void BM_OpenRecordClassic(benchmark::State& state) {
  Open(state, Classic());
}

// Wall time throughout: a large strong text is opened on two threads, and CPU time of the
// calling thread alone would flatter it.
BENCHMARK(BM_Memcpy)->Arg(4 << 10)->Arg(16 << 20)->UseRealTime();
BENCHMARK(BM_SealRecord)->Arg(4 << 10)->Arg(16 << 20)->UseRealTime();
BENCHMARK(BM_OpenRecord)->Arg(4 << 10)->Arg(16 << 20)->UseRealTime();
BENCHMARK(BM_OpenRecordNewString)->Arg(4 << 10)->Arg(16 << 20)->UseRealTime();
BENCHMARK(BM_SealRecordClassic)->Arg(4 << 10)->Arg(16 << 20)->UseRealTime();
BENCHMARK(BM_OpenRecordClassic)->Arg(4 << 10)->Arg(16 << 20)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
