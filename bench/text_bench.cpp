// Throughput of the text tools on 16 MiB of GBK Chinese prose, the size of the largest records.

#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "text/chinese_convert.h"
#include "text/convert_in_pieces.h"
#include "text/file_decoding.h"
#include "text/gb_codec.h"
#include "text/line_cleanup.h"

namespace {

constexpr std::size_t kTextSize = std::size_t{16} << 20;

// Mixed simplified Chinese, ASCII, full-width spaces and blank lines, in GBK.
const std::string& GbkText() {
  static const std::string text = [] {
    const std::string paragraph = vev::text::BytesFromUtf8(
        "\u3000\u3000我们在这里记录今天的会议内容：头发、面条与里面的问题，共 3 项。\r\n"
        "  第二行 with some ASCII text, numbers 12345 and 标点符号！  \r\n"
        "\r\n"
        "\u3000\r\n");
    std::string out;
    out.reserve(kTextSize + paragraph.size());
    while (out.size() < kTextSize) out += paragraph;
    out.resize(kTextSize);
    return out;
  }();
  return text;
}

void SetBytes(benchmark::State& state, std::size_t input_size) {
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(input_size));
}

void BM_Utf8FromBytes(benchmark::State& state) {
  const std::string& text = GbkText();
  for (auto _ : state) benchmark::DoNotOptimize(vev::text::Utf8FromBytes(text));
  SetBytes(state, text.size());
}
BENCHMARK(BM_Utf8FromBytes)->Unit(benchmark::kMillisecond);

void BM_BytesFromUtf8(benchmark::State& state) {
  const std::string utf8 = vev::text::Utf8FromBytes(GbkText());
  for (auto _ : state) benchmark::DoNotOptimize(vev::text::BytesFromUtf8(utf8));
  SetBytes(state, utf8.size());
}
BENCHMARK(BM_BytesFromUtf8)->Unit(benchmark::kMillisecond);

// Reading a text file for import, its encoding guessed: the GBK text, and the same in UTF-8.
void BM_DecodeTextFile(benchmark::State& state) {
  const std::string& gbk = GbkText();
  const std::string whole = gbk.substr(0, gbk.rfind('\n') + 1);
  const std::string file = state.range(0) == 0 ? whole : vev::text::Utf8FromBytes(whole);
  for (auto _ : state) benchmark::DoNotOptimize(vev::text::DecodeTextFile(file));
  SetBytes(state, file.size());
}
BENCHMARK(BM_DecodeTextFile)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

template <std::string (*Clean)(std::string_view)>
void BM_LineCleanup(benchmark::State& state) {
  const std::string& text = GbkText();
  for (auto _ : state) benchmark::DoNotOptimize(Clean(text));
  SetBytes(state, text.size());
}
BENCHMARK(BM_LineCleanup<vev::text::TrimAllLines>)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LineCleanup<vev::text::DeleteAllSpaces>)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LineCleanup<vev::text::MergeBlankLines>)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LineCleanup<vev::text::DeleteBlankLines>)->Unit(benchmark::kMillisecond);

template <std::optional<std::string> (*Convert)(std::string_view)>
void BM_Convert(benchmark::State& state) {
  const std::string& text = GbkText();
  if (!Convert("a")) {
    state.SkipWithError("conversion data not installed");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(Convert(text));
  SetBytes(state, text.size());
}
// Real time: a long text is converted on two threads.
BENCHMARK(BM_Convert<vev::text::GbToTraditional>)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Convert<vev::text::GbToBig5>)->Unit(benchmark::kMillisecond)->UseRealTime();

// vev convert's conversion of UTF-8 text, which skips the trip through GBK bytes.
template <std::optional<std::string> (*Convert)(std::string_view)>
void BM_ConvertUtf8(benchmark::State& state) {
  const std::string utf8 = vev::text::Utf8FromBytes(GbkText());
  if (!Convert("a")) {
    state.SkipWithError("conversion data not installed");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(Convert(utf8));
  SetBytes(state, utf8.size());
}
BENCHMARK(BM_ConvertUtf8<vev::text::Utf8ToTraditional>)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The window's conversion: pieces of a quarter MiB, two at a time.
void BM_ConvertInPieces(benchmark::State& state) {
  const std::string& text = GbkText();
  if (!vev::text::GbToTraditional("a")) {
    state.SkipWithError("conversion data not installed");
    return;
  }
  for (auto _ : state) {
    benchmark::DoNotOptimize(vev::text::ConvertInPieces(
        text, vev::text::GbToTraditional, [](std::size_t, std::size_t) { return true; }));
  }
  SetBytes(state, text.size());
}
BENCHMARK(BM_ConvertInPieces)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
