// Opening, listing, saving, selecting and re-keying in a book of 1,000 records and about 100 MB,
// one of whose records holds 20 MB of text; deciphering and searching all of a book of 10,000
// records and about 100 MB, one of them 20 MB. The books are written before anything is timed.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "crypto/fast_hash.h"
#include "crypto/mseq.h"
#include "engine/book_file.h"
#include "engine/book_search.h"
#include "engine/book_session.h"
#include "engine/book_store.h"
#include "engine/headless_port.h"
#include "format/book_layout.h"
#include "format/tag_fields.h"
#include "text/find_pattern.h"

namespace {

using vev::engine::BookSession;
using vev::engine::HeadlessPort;
using vev::engine::RecordPresenter;
using vev::engine::Result;

constexpr std::size_t kRecords = 1'000;
constexpr std::size_t kLargeRecord = kRecords / 2;
constexpr std::size_t kLargeText = 20u << 20;
constexpr std::size_t kSmallText = 30'000;  // 999 of these and the large one: about 100 MB
constexpr std::size_t kManyRecords = 10'000;
constexpr std::size_t kManySmallText = 3'000;  // 9,999 of these and a large one: about 100 MB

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
  BigBook(std::size_t records, std::size_t small_text) {
    char folder[] = "/tmp/vev-bench-XXXXXX";
    if (::mkdtemp(folder) == nullptr) std::abort();
    folder_ = folder;
    path_ = folder_ + "/big.vev";
    const std::string key = vev::crypto::DeriveBookKey("");
    vev::format::Lines lines{vev::format::NewBookHeader(vev::crypto::FastHash16Hex(key))};
    for (std::size_t i = 0; i < records; ++i) {
      const std::string title = "record " + std::to_string(i);
      lines.push_back(vev::format::NewRecordHeader(vev::crypto::EncryptToHex(title, key), "SRC"));
      const std::size_t size = i == records / 2 ? kLargeText : small_text;
      lines.push_back(vev::crypto::EncryptToHex(TextOf(size, i), key));
    }
    if (!vev::engine::WriteBookLines(path_, lines)) std::abort();
    for (std::string_view line : lines) size_ += line.size() + 2;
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
  static const BigBook book(kRecords, kSmallText);
  return book;
}

const BigBook& ManyRecordBook() {
  static const BigBook book(kManyRecords, kManySmallText);
  return book;
}

// Every benchmark makes the book before its timed loop, runs for at least this long after a
// warm-up, so that one slow first pass over cold pages does not decide the figure.
constexpr double kMinTime = 2.0;
constexpr double kWarmUp = 0.5;

#define VEV_BENCHMARK(name) \
  BENCHMARK(name)->Unit(benchmark::kMillisecond)->MinWarmUpTime(kWarmUp)->MinTime(kMinTime)

void BM_ReadFile(benchmark::State& state) {
  const BigBook& book = Book();
  for (auto _ : state) {
    auto bytes = vev::engine::ReadWholeFile(book.path());
    benchmark::DoNotOptimize(bytes);
  }
  state.SetBytesProcessed(state.iterations() * book.size());
}
VEV_BENCHMARK(BM_ReadFile);

void BM_LoadBook(benchmark::State& state) {
  const BigBook& book = Book();
  HeadlessPort port;
  BookSession session(port, "/tmp/");
  session.books.SetPassword("");
  for (auto _ : state) {
    if (session.books.LoadBook(book.path()) != Result::kOk) state.SkipWithError("not opened");
  }
  state.SetBytesProcessed(state.iterations() * book.size());
}
VEV_BENCHMARK(BM_LoadBook);

// What `vev list` does: the book read and its titles deciphered, no record shown.
void BM_ListBook(benchmark::State& state) {
  const BigBook& book = Book();
  HeadlessPort port;
  BookSession session(port, "/tmp/");
  session.books.SetPassword("");
  for (auto _ : state) {
    if (session.books.LoadBook(book.path(), false) != Result::kOk)
      state.SkipWithError("not opened");
    benchmark::DoNotOptimize(session.book.Titles().size());
  }
  if (session.book.RecordCount() != kRecords) state.SkipWithError("wrong record count");
  state.SetBytesProcessed(state.iterations() * book.size());
}
VEV_BENCHMARK(BM_ListBook);

// What `vev cat` of the large record does: the book read, then that record deciphered.
void BM_CatLargeRecord(benchmark::State& state) {
  const BigBook& book = Book();
  HeadlessPort port;
  BookSession session(port, "/tmp/");
  session.books.SetPassword("");
  std::size_t size = 0;
  for (auto _ : state) {
    if (session.books.LoadBook(book.path(), false) != Result::kOk)
      state.SkipWithError("not opened");
    size = session.records.RecordText(kLargeRecord).size();
  }
  if (size != kLargeText) state.SkipWithError("wrong record");
  state.SetBytesProcessed(state.iterations() * book.size());
}
VEV_BENCHMARK(BM_CatLargeRecord);

void BM_SaveBook(benchmark::State& state) {
  const BigBook& book = Book();
  HeadlessPort port;
  BookSession session(port, "/tmp/");
  session.books.SetPassword("");
  if (session.books.LoadBook(book.path()) != Result::kOk) state.SkipWithError("not opened");
  for (auto _ : state) {
    if (session.saving.SaveBook() != Result::kOk) state.SkipWithError("not saved");
  }
  state.SetBytesProcessed(state.iterations() * book.size());
}
VEV_BENCHMARK(BM_SaveBook);

void BM_SelectLargeRecord(benchmark::State& state) {
  const BigBook& book = Book();
  HeadlessPort port;
  BookSession session(port, "/tmp/");
  session.books.SetPassword("");
  if (session.books.LoadBook(book.path()) != Result::kOk) state.SkipWithError("not opened");
  for (auto _ : state) session.records.ListCapClick(static_cast<int>(kLargeRecord));
  if (port.editor_text.size() != kLargeText) state.SkipWithError("wrong record");
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(kLargeText));
}
VEV_BENCHMARK(BM_SelectLargeRecord);

// The window's recovery write after one character typed into a record of the 100 MB book (0),
// against the whole book written to the same private file (1), as the recovery file once held.
// Counters: the bytes of the file written, and the book's.
void BM_RecoveryWriteAfterTypedCharacter(benchmark::State& state) {
  const BigBook& book = Book();
  HeadlessPort port;
  BookSession session(port, "/tmp/");
  session.books.SetPassword("");
  if (session.books.LoadBook(book.path()) != Result::kOk) state.SkipWithError("not opened");
  session.records.ListCapClick(1);
  port.editor_text += "x";
  session.records.MemoSourceChange();
  const std::string recovery = vev::engine::RecoveryPathOf(book.path());
  const vev::engine::WriteOptions own{
      .new_file_mode = 0600, .keep_private = true, .replace_link = true};
  for (auto _ : state) {
    const bool written = state.range(0) == 0
                             ? session.recovery.WriteRecoveryFile() == Result::kOk
                             : vev::engine::WriteBookLines(recovery, session.book.Lines(), own);
    if (!written) state.SkipWithError("not written");
  }
  const std::optional<std::string> bytes = vev::engine::ReadWholeFile(recovery);
  state.counters["file_bytes"] = bytes ? static_cast<double>(bytes->size()) : -1.0;
  state.counters["book_bytes"] = static_cast<double>(book.size());
  (void)vev::engine::RemoveFile(recovery);
}
VEV_BENCHMARK(BM_RecoveryWriteAfterTypedCharacter)->Arg(0)->Arg(1);

// Every title, information and body enciphered again under another key, in memory; each pass
// switches between two passwords so that the book stays readable.
void BM_ReKeyBook(benchmark::State& state) {
  const BigBook& book = Book();
  HeadlessPort port;
  BookSession session(port, "/tmp/");
  session.books.SetPassword("");
  if (session.books.LoadBook(book.path(), false) != Result::kOk) state.SkipWithError("not opened");
  bool other = false;
  for (auto _ : state) {
    other = !other;
    if (session.keys.ReKey(other ? "other" : "") != Result::kOk)
      state.SkipWithError("not re-keyed");
  }
  state.SetBytesProcessed(state.iterations() * book.size());
}
VEV_BENCHMARK(BM_ReKeyBook);

// The engine's thread's share of a change of password in the same book, classic (0) or strong
// (1): taking the copy, then adopting the result and beginning its save. The key derivations and
// the re-enciphering in between, and the writing after, run on workers and are not timed; the
// book is never written.
void BM_ReKeyOnTheEnginesThread(benchmark::State& state) {
  const BigBook& book = Book();
  HeadlessPort port;
  BookSession session(port, "/tmp/");
  session.books.SetPassword("");
  session.shelf.SetKdfLimits({1, 8192});
  if (session.books.LoadBook(book.path(), false) != Result::kOk) state.SkipWithError("not opened");
  // Adopted and its save begun, but not written: the book stays in memory only.
  const auto finish = [&session](const vev::engine::BookReKey& rekey, vev::engine::ReKeyDone done) {
    vev::engine::BookSave save;
    const Result adopted = session.keys.FinishReKey(rekey, std::move(done), save);
    (void)session.saving.FinishSaveBook(save, {});
    return adopted == Result::kOk;
  };
  if (state.range(0) == 1) {
    vev::engine::BookReKey upgrade;
    if (session.keys.BeginUpgrade(upgrade) != Result::kOk ||
        !finish(upgrade, vev::engine::RunReKey(upgrade.job))) {
      state.SkipWithError("not upgraded");
    }
    std::remove(vev::engine::ClassicCopyPathOf(book.path()).c_str());
  }
  bool other = false;
  for (auto _ : state) {
    other = !other;
    vev::engine::BookReKey rekey;
    if (session.keys.BeginChangePassword(other ? "" : "other", other ? "other" : "", rekey) !=
        Result::kOk) {
      state.SkipWithError("not begun");
    }
    state.PauseTiming();
    vev::engine::ReKeyDone done = vev::engine::RunReKey(rekey.job);
    state.ResumeTiming();
    if (!finish(rekey, std::move(done))) state.SkipWithError("not adopted");
  }
}
VEV_BENCHMARK(BM_ReKeyOnTheEnginesThread)->Arg(0)->Arg(1);

// A header and 100 MiB of bare line breaks opened with a wrong password: refused after one read
// of the file, nothing past the header split.
void BM_RefuseWrongKeyOnBareBreaks(benchmark::State& state) {
  static const std::string path = [] {
    const std::string p = "/tmp/vev-bench-breaks.vev";
    std::string bytes = vev::format::NewBookHeader(vev::crypto::FastHash16Hex("x")) + "\r\n";
    bytes.append(std::size_t{100} << 20, '\n');
    if (!vev::engine::WriteWholeFile(p, bytes)) std::abort();
    return p;
  }();
  HeadlessPort port;
  BookSession session(port, "/tmp/");
  session.books.SetPassword("wrong");
  for (auto _ : state) {
    if (session.books.LoadBook(path) != Result::kLocked) state.SkipWithError("not refused");
  }
  state.SetBytesProcessed(state.iterations() * (std::int64_t{100} << 20));
}
VEV_BENCHMARK(BM_RefuseWrongKeyOnBareBreaks);

// The many-record book opened, ready for a search.
class OpenManyRecordBook {
 public:
  explicit OpenManyRecordBook(benchmark::State& state) : session_(port_, "/tmp/") {
    session_.books.SetPassword("");
    if (session_.books.LoadBook(ManyRecordBook().path(), false) != Result::kOk) {
      state.SkipWithError("not opened");
    }
  }
  const RecordPresenter& records() const { return session_.records; }

 private:
  HeadlessPort port_;
  BookSession session_;
};

// Every information and body of the many-record book deciphered once (its titles are deciphered
// when it opens): what a search of the whole book must read.
void BM_DecipherBook(benchmark::State& state) {
  const OpenManyRecordBook open(state);
  const vev::engine::BookSnapshot book = open.records().SearchSnapshot();
  std::string plain;
  for (auto _ : state) {
    std::size_t bytes = 0;
    for (std::size_t i = 0; i < book.titles.size(); ++i) {
      const std::string_view header = book.lines[vev::format::HeaderLineOf(i)];
      book.open_field(vev::format::GetTagValue(header, "INF"), i, plain);
      book.open_body(book.lines[vev::format::BodyLineOf(i)], i, plain);
      bytes += plain.size();
    }
    benchmark::DoNotOptimize(bytes);
  }
  state.SetBytesProcessed(state.iterations() * ManyRecordBook().size());
}
VEV_BENCHMARK(BM_DecipherBook);

// The same records searched: argument 0 looks for a word the book does not hold, 1 for one it
// holds many times (the "hits" counter). The copy of the book that a search works on is made
// outside the timing; BM_SearchSnapshot measures it.
void BM_SearchBook(benchmark::State& state) {
  const OpenManyRecordBook open(state);
  const std::string word = state.range(0) == 0 ? "\xCD\xB7\xB7\xA2" : TextOf(4, 0);
  const vev::text::FindPattern pattern(word, {});
  std::size_t hits = 0;
  for (auto _ : state) {
    state.PauseTiming();
    vev::engine::BookSnapshot book = open.records().SearchSnapshot();
    state.ResumeTiming();
    hits = vev::engine::SearchBook(std::move(book), pattern, {}).hits.size();
  }
  state.counters["hits"] = static_cast<double>(hits);
  state.SetBytesProcessed(state.iterations() * ManyRecordBook().size());
}
VEV_BENCHMARK(BM_SearchBook)->Arg(0)->Arg(1);

// The copy of the book a search takes on the window's thread before it runs elsewhere.
void BM_SearchSnapshot(benchmark::State& state) {
  const OpenManyRecordBook open(state);
  for (auto _ : state) {
    vev::engine::BookSnapshot book = open.records().SearchSnapshot();
    benchmark::DoNotOptimize(book);
  }
  state.SetBytesProcessed(state.iterations() * ManyRecordBook().size());
}
VEV_BENCHMARK(BM_SearchSnapshot);

// What vev grep does with a record of 20 MB whose every line matches: each line found once, with
// its number, in one walk over the text.
void BM_LinesWithMatches(benchmark::State& state) {
  const std::string text = TextOf(kLargeText, 0);
  const vev::text::FindPattern pattern(TextOf(4, 0), {.case_sensitive = false, .variants = false});
  std::size_t lines = 0;
  for (auto _ : state) {
    lines = 0;
    vev::engine::ForEachLineWithMatch(text, pattern,
                                      [&](std::size_t, std::string_view) { ++lines; });
  }
  state.counters["lines"] = static_cast<double>(lines);
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}
VEV_BENCHMARK(BM_LinesWithMatches);

}  // namespace

BENCHMARK_MAIN();
