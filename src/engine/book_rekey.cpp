#include "engine/book_rekey.h"

#include <atomic>
#include <cstring>
#include <vector>

#include "engine/book_file.h"
#include "engine/identity_fields.h"
#include "engine/parallel_for.h"
#include "format/book_layout.h"

namespace vev::engine {
namespace {

// Every record re-enciphered from one cipher to the other into new lines; nothing when a value
// does not open or progress asked to stop (stopped then says so).
std::optional<format::Lines> Recipher(const format::Lines& book, const BookCipher& from,
                                      const BookCipher& to, std::string header,
                                      const ReKeyProgress& progress, bool& stopped) {
  // Records are re-enciphered independently of each other, so they are spread over the cores:
  // first the headers, which are short, then each body straight into its place in one new
  // buffer that holds the whole new book, its size known by then, so no body is copied and
  // memory comes in one large piece. The new lines are that buffer split.
  const std::size_t count = book.size() / 2;
  const auto has_body = [&book](std::size_t i) { return format::BodyLineOf(i) < book.size(); };
  std::uint64_t total = 0;
  for (std::size_t i = 0; i < count; ++i) {
    total += book[format::HeaderLineOf(i)].size() +
             (has_body(i) ? book[format::BodyLineOf(i)].size() : 0);
  }
  std::vector<std::optional<std::string>> headers(count);
  std::atomic<std::uint64_t> done{0};
  std::atomic<bool> stop{false};
  const auto report = [&](std::uint64_t bytes) {
    const std::uint64_t so_far = done.fetch_add(bytes) + bytes;
    if (progress && !progress(so_far, total)) stop.store(true, std::memory_order_relaxed);
  };
  ParallelFor(count, [&](std::size_t i) {
    if (stop.load(std::memory_order_relaxed)) return;
    std::string plain;
    const std::string_view old_header = book[format::HeaderLineOf(i)];
    headers[i] = ResealHeader(old_header, from, i, to, i, plain);
    crypto::Wipe(plain);
    report(old_header.size());
  });
  if (stop.load()) {
    stopped = true;
    return std::nullopt;
  }
  constexpr std::string_view kBreak = "\r\n";
  std::vector<std::size_t> record_at(count + 1, 0);
  record_at[0] = header.size() + kBreak.size();
  for (std::size_t i = 0; i < count; ++i) {
    if (!headers[i]) return std::nullopt;
    const std::size_t body = has_body(i)
                                 ? ResealedBodySize(book[format::HeaderLineOf(i)],
                                                    book[format::BodyLineOf(i)].size(), from, to) +
                                       kBreak.size()
                                 : 0;
    record_at[i + 1] = record_at[i] + headers[i]->size() + kBreak.size() + body;
  }
  auto buffer = std::make_shared<format::LineBuffer>(record_at[count]);
  char* const out = buffer->data();
  const auto put = [out](std::size_t at, std::string_view bytes) {
    if (!bytes.empty()) std::memcpy(out + at, bytes.data(), bytes.size());
    return at + bytes.size();
  };
  put(put(0, header), kBreak);
  std::atomic<bool> failed{false};
  ParallelFor(count, [&](std::size_t i) {
    if (stop.load(std::memory_order_relaxed) || failed.load(std::memory_order_relaxed)) return;
    std::size_t at = put(put(record_at[i], *headers[i]), kBreak);
    std::string().swap(*headers[i]);
    if (!has_body(i)) return;
    std::string plain;
    const std::string_view old_header = book[format::HeaderLineOf(i)];
    const std::string_view old_body = book[format::BodyLineOf(i)];
    if (!ResealBody(old_header, old_body, from, i, to, i, out + at, plain)) {
      failed.store(true, std::memory_order_relaxed);
    }
    crypto::Wipe(plain);
    put(record_at[i + 1] - kBreak.size(), kBreak);
    report(old_body.size());
  });
  stopped = stop.load();
  if (stopped || failed.load()) return std::nullopt;
  format::Lines lines = format::Lines::FromBuffer(std::move(buffer), record_at[count]);
  to.StampHeader(lines);
  return lines;
}

// The classic book's file as it is on disk, or its lines when there is no file.
bool KeepClassicCopy(const ReKeyJob& job) {
  std::optional<std::string> classic = ReadWholeFile(job.book_path);
  if (!classic) {
    format::Lines stamped = job.lines;
    job.from->StampHeader(stamped);
    classic = format::JoinLines(stamped);
  }
  const std::string_view bytes = *classic;
  const bool written =
      WriteOwnFile(job.classic_copy_path, [bytes](FileSink& sink) { return sink.Write(bytes); });
  crypto::Wipe(*classic);
  return written;
}

}  // namespace

// A strong key keeps the book's header fields that the new header takes over; a classic key
// keeps the header as it is (the stamp sets its KEYHASH).
// The deletions and the arrangement the book remembers go along, under the new key.
std::optional<NewKey> MakeNewKey(const ReKeyJob& job) {
  std::optional<NewKey> key;
  if (job.kind == BookKind::kClassic) {
    key = NewKey{MakeClassicCipher(job.fresh.view()), std::string(job.lines[0])};
  } else {
    std::optional<NewStrongBook> book =
        MakeStrongBook(job.fresh.view(), job.limits, job.cap_max_len);
    if (!book) return std::nullopt;
    key = NewKey{std::move(book->cipher), std::move(book->header)};
  }
  PutDeletions(key->header, *key->cipher, DeletionsInHeader(*job.from, job.lines[0]), NowSeconds());
  PutOrder(key->header, *key->cipher, OrderInHeader(*job.from, job.lines[0]));
  return key;
}

ReKeyDone RunReKey(const ReKeyJob& job, const ReKeyProgress& progress) {
  const auto stopped_here = [&progress] { return progress && !progress(0, 0); };
  if (job.current &&
      CipherForBook(job.lines[0], job.current->view(), true).verdict != Verdict::kOk) {
    return {ReKeyOutcome::kCurrentWrong, {}, nullptr};
  }
  if (stopped_here()) return {};
  std::optional<NewKey> key = MakeNewKey(job);
  if (!key) return {ReKeyOutcome::kNoKey, {}, nullptr};
  if (stopped_here()) return {};
  const bool upgrade = !job.classic_copy_path.empty();
  format::Lines book = job.lines;
  if (upgrade && book.size() % 2 == 0) book.emplace_back();
  bool stopped = false;
  std::optional<format::Lines> lines =
      Recipher(book, *job.from, *key->cipher, std::move(key->header), progress, stopped);
  if (stopped) return {};
  if (!lines) return {ReKeyOutcome::kDamaged, {}, nullptr};
  if (upgrade) {
    if (stopped_here()) return {};
    if (!KeepClassicCopy(job)) return {ReKeyOutcome::kCopyFailed, {}, nullptr};
  }
  return {ReKeyOutcome::kDone, std::move(*lines), std::move(key->cipher)};
}

}  // namespace vev::engine
