#include "engine/book_rekey.h"

#include <atomic>
#include <vector>

#include "engine/book_file.h"
#include "engine/parallel_for.h"
#include "format/book_layout.h"

namespace vev::engine {
namespace {

struct NewKey {
  std::unique_ptr<BookCipher> cipher;
  std::string header;
};

// A strong key keeps the book's header fields that the new header takes over; a classic key
// keeps the header as it is (the stamp sets its KEYHASH).
std::optional<NewKey> MakeNewKey(const ReKeyJob& job) {
  if (job.kind == BookKind::kClassic) {
    return NewKey{MakeClassicCipher(job.fresh.view()), std::string(job.lines[0])};
  }
  std::optional<NewStrongBook> book = MakeStrongBook(job.fresh.view(), job.limits, job.cap_max_len);
  if (!book) return std::nullopt;
  return NewKey{std::move(book->cipher), std::move(book->header)};
}

// Every record re-enciphered from one cipher to the other into new lines; nothing when a value
// does not open or progress asked to stop (stopped then says so).
std::optional<format::Lines> Recipher(const format::Lines& book, const BookCipher& from,
                                      const BookCipher& to, std::string header,
                                      const ReKeyProgress& progress, bool& stopped) {
  // Records are re-enciphered independently of each other, so they are spread over the cores.
  // Each body goes straight to its place in one new buffer, whose size is known beforehand, so
  // no body is copied and memory comes in a few large pieces; the lines are put together
  // afterwards, on this thread.
  const std::size_t count = book.size() / 2;
  const auto has_body = [&book](std::size_t i) { return format::BodyLineOf(i) < book.size(); };
  std::vector<std::size_t> body_at(count + 1, 0);
  std::uint64_t total = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const std::string_view old_header = book[format::HeaderLineOf(i)];
    const std::size_t body_size = has_body(i) ? book[format::BodyLineOf(i)].size() : 0;
    body_at[i + 1] =
        body_at[i] + (has_body(i) ? ResealedBodySize(old_header, body_size, from, to) : 0);
    total += old_header.size() + body_size;
  }
  auto bodies = std::make_shared<format::LineBuffer>(body_at[count]);
  std::vector<std::optional<std::string>> headers(count);
  std::atomic<std::uint64_t> done{0};
  std::atomic<bool> stop{false};
  ParallelFor(count, [&](std::size_t i) {
    if (stop.load(std::memory_order_relaxed)) return;
    std::string plain;
    const std::string_view old_header = book[format::HeaderLineOf(i)];
    const std::string_view old_body = has_body(i) ? book[format::BodyLineOf(i)] : "";
    headers[i] = ResealHeader(old_header, from, i, to, i, plain);
    if (headers[i] && has_body(i) &&
        !ResealBody(old_header, old_body, from, i, to, i, bodies->data() + body_at[i], plain)) {
      headers[i].reset();
    }
    crypto::Wipe(plain);
    const std::uint64_t so_far =
        done.fetch_add(old_header.size() + old_body.size()) + old_header.size() + old_body.size();
    if (progress && !progress(so_far, total)) stop.store(true, std::memory_order_relaxed);
  });
  stopped = stop.load();
  if (stopped) return std::nullopt;
  format::Lines lines(bodies);
  lines.reserve(book.size());
  lines.push_back(std::move(header));
  for (std::size_t i = 0; i < count; ++i) {
    if (!headers[i]) return std::nullopt;
    lines.push_back(std::move(*headers[i]));
    if (has_body(i)) lines.AppendView({bodies->data() + body_at[i], body_at[i + 1] - body_at[i]});
  }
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
