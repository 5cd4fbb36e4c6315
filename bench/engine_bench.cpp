// Opening, saving and selecting in a book of 10,000 records and about 100 MB.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "crypto/fast_hash.h"
#include "crypto/mseq.h"
#include "engine/book_file.h"
#include "engine/engine.h"
#include "engine/headless_port.h"
#include "format/book_layout.h"

namespace {

using vev::engine::Engine;
using vev::engine::HeadlessPort;
using vev::engine::Result;

constexpr std::size_t kRecords = 10'000;
constexpr std::size_t kLargeRecord = kRecords / 2;
constexpr std::size_t kLargeText = 20u << 20;
constexpr std::size_t kSmallText = 3'000;  // 9,999 of these and the large one: about 100 MB

std::string TextOf(std::size_t size, std::size_t seed) {
  std::string text(size, '\0');
  for (std::size_t i = 0; i < size; ++i) {
    text[i] = (i % 64 == 63) ? '\n' : static_cast<char>(0xB0 + (i * 7 + seed) % 0x40);
  }
  return text;
}

// The book file, written once per run and removed at exit.
class BigBook {
 public:
  BigBook() {
    char folder[] = "/tmp/vev-bench-XXXXXX";
    if (::mkdtemp(folder) == nullptr) std::abort();
    folder_ = folder;
    path_ = folder_ + "/big.vev";
    const std::string key = vev::crypto::DeriveBookKey("");
    vev::format::Lines lines{vev::format::NewBookHeader(vev::crypto::FastHash16Hex(key))};
    for (std::size_t i = 0; i < kRecords; ++i) {
      const std::string title = "record " + std::to_string(i);
      lines.push_back(vev::format::NewRecordHeader(vev::crypto::EncryptToHex(title, key), "SRC"));
      const std::size_t size = i == kLargeRecord ? kLargeText : kSmallText;
      lines.push_back(vev::crypto::EncryptToHex(TextOf(size, i), key));
    }
    if (!vev::engine::WriteBookLines(path_, lines)) std::abort();
    for (const std::string& line : lines) size_ += line.size() + 2;
  }
  ~BigBook() {
    std::remove(path_.c_str());
    ::rmdir(folder_.c_str());
  }
  const std::string& path() const { return path_; }
  std::int64_t size() const { return static_cast<std::int64_t>(size_); }

 private:
  std::string folder_;
  std::string path_;
  std::size_t size_ = 0;
};

const BigBook& Book() {
  static const BigBook book;
  return book;
}

void BM_ReadFile(benchmark::State& state) {
  for (auto _ : state) {
    auto bytes = vev::engine::ReadWholeFile(Book().path());
    benchmark::DoNotOptimize(bytes);
  }
  state.SetBytesProcessed(state.iterations() * Book().size());
}
BENCHMARK(BM_ReadFile)->Unit(benchmark::kMillisecond);

void BM_LoadBook(benchmark::State& state) {
  HeadlessPort port;
  Engine engine(port, "/tmp/");
  engine.SetPassword("");
  for (auto _ : state) {
    if (engine.LoadBook(Book().path()) != Result::kOk) state.SkipWithError("not opened");
  }
  state.SetBytesProcessed(state.iterations() * Book().size());
}
BENCHMARK(BM_LoadBook)->Unit(benchmark::kMillisecond);

void BM_SaveBook(benchmark::State& state) {
  HeadlessPort port;
  Engine engine(port, "/tmp/");
  engine.SetPassword("");
  if (engine.LoadBook(Book().path()) != Result::kOk) state.SkipWithError("not opened");
  for (auto _ : state) {
    if (engine.SaveBook() != Result::kOk) state.SkipWithError("not saved");
  }
  state.SetBytesProcessed(state.iterations() * Book().size());
}
BENCHMARK(BM_SaveBook)->Unit(benchmark::kMillisecond);

void BM_SelectLargeRecord(benchmark::State& state) {
  HeadlessPort port;
  Engine engine(port, "/tmp/");
  engine.SetPassword("");
  if (engine.LoadBook(Book().path()) != Result::kOk) state.SkipWithError("not opened");
  for (auto _ : state) engine.ListCapClick(static_cast<int>(kLargeRecord));
  if (port.editor_text.size() != kLargeText) state.SkipWithError("wrong record");
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(kLargeText));
}
BENCHMARK(BM_SelectLargeRecord)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
