// Opening a book of 10^7 small records, and one of a header and nothing but line breaks, as
// `vev list` opens them: time, and the memory the open book takes for each byte of its file
// (peak resident memory while opening, less what the program held before).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "crypto/fast_hash.h"
#include "crypto/mseq.h"
#include "engine/book.h"
#include "engine/book_store.h"
#include "format/book_layout.h"

namespace {

using vev::engine::Book;
using vev::engine::BookStore;
using vev::engine::Result;

constexpr std::size_t kManyRecords = 10'000'000;
// Counts bytes, not lines: 104,857,600 bytes of two-byte breaks make 52,428,800 empty lines, hence
// the halved loop bound in LineBreakBook.
constexpr std::size_t kBreakBytes = 100u << 20;

// A book file written straight to disk, removed at exit.
class BookFile {
 public:
  explicit BookFile(const char* name) {
    // A writable array, because mkdtemp replaces the X characters in place; a string literal could
    // not be passed here.
    char folder[] = "/tmp/vev-bench-XXXXXX";
    if (::mkdtemp(folder) == nullptr) std::abort();
    folder_ = folder;
    path_ = folder_ + "/" + name;
  }
  ~BookFile() {
    // The file goes first, since rmdir removes only an empty folder.
    std::remove(path_.c_str());
    ::rmdir(folder_.c_str());
  }
  const std::string& path() const { return path_; }
  std::int64_t size() const { return size_; }
  // Appends, so a large book can arrive in chunks. The temporary stream closes at the end of its
  // statement, and size_ keeps the running total that the ratios divide by.
  void Write(const std::string& bytes) {
    std::ofstream(path_, std::ios::binary | std::ios::app).write(bytes.data(), bytes.size());
    size_ += static_cast<std::int64_t>(bytes.size());
  }

 private:
  std::string folder_;
  std::string path_;
  std::int64_t size_ = 0;
};

// Derived once and kept, as ten million records use it. The password must match the one OpenBook
// sets, because the header's hash and the records' text both depend on this key.
const std::string& Key() {
  static const std::string key = vev::crypto::DeriveBookKey("");
  return key;
}

std::string Header() {
  return vev::format::NewBookHeader(vev::crypto::FastHash16Hex(Key())) + "\r\n";
}

const BookFile& ManyRecordBook() {
  static const BookFile book = [] {
    BookFile file("many.vev");
    std::string chunk = Header();
    for (std::size_t i = 0; i < kManyRecords; ++i) {
      // Titles repeat every thousand records while notes stay distinct: record 1234 has title
      // "r234" and note "note 1234".
      const std::string title = "r" + std::to_string(i % 1000);
      chunk += vev::format::NewRecordHeader(vev::crypto::EncryptToHex(title, Key()), "SRC");
      chunk += "\r\n" + vev::crypto::EncryptToHex("note " + std::to_string(i), Key()) + "\r\n";
      // Flushing just past 8 MiB keeps the whole book from being built up in memory.
      if (chunk.size() > (8u << 20)) {
        file.Write(chunk);
        chunk.clear();
      }
    }
    file.Write(chunk);
    return file;
  }();
  return book;
}

const BookFile& LineBreakBook() {
  static const BookFile book = [] {
    BookFile file("breaks.vev");
    std::string breaks;
    for (std::size_t i = 0; i < kBreakBytes / 2; ++i) breaks += "\r\n";
    file.Write(Header() + breaks);
    return file;
  }();
  return book;
}

// Finds the line that starts with the field name and reads the number after it; atoll skips the
// blanks and stops at the unit, so "VmRSS:   1234 kB" gives 1234. Returns 0 if no line matches.
std::int64_t KiloBytesOf(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(field, 0) == 0) return std::atoll(line.c_str() + std::string(field).size());
  }
  return 0;
}

void OpenBook(benchmark::State& state, const BookFile& book) {
  double memory_ratio = 0;
  for (auto _ : state) {
    state.PauseTiming();
    // Must come before the baseline is read and the book opened; otherwise the second pass would
    // still see the peak of the first.
    std::ofstream("/proc/self/clear_refs") << "5";  // the peak starts again from here
    const std::int64_t before = KiloBytesOf("VmRSS:");
    state.ResumeTiming();
    {
      Book opened;
      BookStore store;
      opened.SetPassword("");
      if (store.Open(opened, book.path(), /*identify=*/false) != Result::kOk) {
        state.SkipWithError("not opened");
      }
      benchmark::DoNotOptimize(opened.Titles().size());
      state.PauseTiming();
      // The status figures are in kB, hence the 1024: growth of 204,800 kB for a file of
      // 104,857,600 bytes gives 2.0. Each pass overwrites the ratio, so the counter shows the last
      // one.
      memory_ratio = static_cast<double>(KiloBytesOf("VmHWM:") - before) * 1024.0 /
                     static_cast<double>(book.size());
      // Resumed before the scope closes, so destroying the store and the book counts towards the
      // time.
      state.ResumeTiming();
    }
  }
  state.counters["file_MB"] = static_cast<double>(book.size()) / (1 << 20);
  state.counters["memory_per_file_byte"] = memory_ratio;
  state.SetBytesProcessed(state.iterations() * book.size());
}

void BM_OpenTenMillionRecords(benchmark::State& state) {
  // The book is built while this argument is evaluated, before the timed loop starts.
  OpenBook(state, ManyRecordBook());
}
BENCHMARK(BM_OpenTenMillionRecords)->Unit(benchmark::kSecond)->Iterations(2);

void BM_OpenHundredMegabytesOfLineBreaks(benchmark::State& state) {
  OpenBook(state, LineBreakBook());
}
BENCHMARK(BM_OpenHundredMegabytesOfLineBreaks)->Unit(benchmark::kSecond)->Iterations(2);

}  // namespace

BENCHMARK_MAIN();
