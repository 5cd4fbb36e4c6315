/*
 * Measures splitting a book's text into lines, joining them again, and rewriting one tag in a
 * header line. The inputs are made before each timed loop, and results go through DoNotOptimize so
 * that the work is not dropped. Long-line and short-line texts separate the cost per byte from the
 * cost per line.
 */
#include <benchmark/benchmark.h>

#include <string>

#include "format/line_list.h"
#include "format/tag_fields.h"

namespace {

// A book-like text: long hex body lines between short header lines, CR LF breaks.
std::string BookText(std::size_t bytes) {
  std::string header = "<CAP>0A1B2C<TYPE>TXT<INF><WRAP>YES<MARK>1<>\r\n";
  std::string body(4000, 'A');
  body += "\r\n";
  std::string text;
  // Room for one extra header and body, since the loop may overshoot. A pair takes 4,047 bytes, so
  // a request for 1,048,576 yields 260 pairs, or 1,052,220 bytes.
  text.reserve(bytes + header.size() + body.size());
  while (text.size() < bytes) text += header + body;
  return text;
}

void BM_SplitLines(benchmark::State& state) {
  std::string text = BookText(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(vev::format::SplitLines(text));
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_SplitLines)->Arg(1 << 20)->Arg(100 << 20)->Unit(benchmark::kMillisecond);

// At 11 bytes a line, 100 MiB becomes 9,532,510 lines, so work done per line weighs far more than
// with 4,000-character bodies.
void BM_SplitLinesShortLfLines(benchmark::State& state) {
  std::string text;
  while (text.size() < static_cast<std::size_t>(state.range(0))) text += "short line\n";
  for (auto _ : state) benchmark::DoNotOptimize(vev::format::SplitLines(text));
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_SplitLinesShortLfLines)->Arg(100 << 20)->Unit(benchmark::kMillisecond);

void BM_JoinLines(benchmark::State& state) {
  vev::format::Lines lines =
      vev::format::SplitLines(BookText(static_cast<std::size_t>(state.range(0))));
  for (auto _ : state) benchmark::DoNotOptimize(vev::format::JoinLines(lines));
  state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_JoinLines)->Arg(100 << 20)->Unit(benchmark::kMillisecond);

void BM_SetTagValue(benchmark::State& state) {
  std::string line = "<CAP>0A1B2C<TYPE>TXT<INF><WRAP>YES<MARK>1<>";
  std::int32_t n = 0;
  for (auto _ : state) {
    // The same line is edited again and again, with a new number on each pass.
    vev::format::SetTagInt(line, "MARK", ++n);
    benchmark::DoNotOptimize(line);
  }
}
BENCHMARK(BM_SetTagValue);

}  // namespace

BENCHMARK_MAIN();
