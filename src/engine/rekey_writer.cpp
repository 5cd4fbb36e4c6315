// A book re-enciphered under a new key straight into its new file, so that a password change
// holds the old book and no more: small records are re-enciphered a batch at a time on every
// core, one batch ahead of the writing, and a large body goes through in pieces.
#include <unistd.h>

#include <cerrno>
#include <future>
#include <vector>

#include "engine/book_file.h"
#include "engine/book_rekey.h"
#include "engine/parallel_for.h"
#include "format/book_layout.h"

namespace vev::engine {
namespace {

// Bodies from this size on are re-enciphered in pieces on the writing thread; smaller records
// are gathered into batches of about this many bytes.
constexpr std::size_t kLargeBody = 1 << 20;
constexpr std::size_t kBatchBytes = 1 << 20;
constexpr std::size_t kWriteBuffer = 1 << 20;
constexpr std::string_view kBreak = "\r\n";

// Consecutive records [begin, end) re-enciphered together, or one large record alone.
struct Batch {
  std::size_t begin = 0;
  std::size_t end = 0;
  bool large = false;
};

std::vector<Batch> BatchesOf(const format::Lines& lines) {
  const std::size_t count = format::RecordCountOf(lines.size());
  std::vector<Batch> batches;
  std::size_t bytes = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t body =
        format::BodyLineOf(i) < lines.size() ? lines[format::BodyLineOf(i)].size() : 0;
    if (body >= kLargeBody) {
      batches.push_back({i, i + 1, true});
      bytes = 0;
      continue;
    }
    if (batches.empty() || batches.back().large || bytes >= kBatchBytes) {
      batches.push_back({i, i, false});
      bytes = 0;
    }
    batches.back().end = i + 1;
    bytes += lines[format::HeaderLineOf(i)].size() + body;
  }
  return batches;
}

// The new file's lines, through a buffer, each heard by the header's stamper on the way.
class LineWriter {
 public:
  LineWriter(FileSink& sink, BookCipher::HeaderStamper& stamper) : sink_(sink), stamper_(stamper) {
    buffer_.reserve(kWriteBuffer);
  }
  void BeginLine(std::size_t size) { stamper_.BeginLine(size); }
  void Add(std::string_view bytes) {
    stamper_.Add(bytes);
    Put(bytes);
  }
  void EndLine() { Put(kBreak); }
  void Line(std::string_view line) {
    BeginLine(line.size());
    Add(line);
    EndLine();
  }
  // The header line, not heard by the stamper.
  void HeaderLine(std::string_view header) {
    Put(header);
    Put(kBreak);
  }
  [[nodiscard]] bool Finish() {
    Flush();
    return ok_;
  }

 private:
  void Put(std::string_view bytes) {
    if (buffer_.size() + bytes.size() > kWriteBuffer) Flush();
    if (bytes.size() > kWriteBuffer) {
      ok_ = ok_ && sink_.Write(bytes);
    } else {
      buffer_.append(bytes);
    }
  }
  void Flush() {
    ok_ = ok_ && sink_.Write(buffer_);
    buffer_.clear();
  }

  FileSink& sink_;
  BookCipher::HeaderStamper& stamper_;
  std::string buffer_;
  bool ok_ = true;
};

bool WriteAt(int fd, std::string_view bytes, off_t at) {
  while (!bytes.empty()) {
    const ssize_t n = ::pwrite(fd, bytes.data(), bytes.size(), at);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
    at += n;
  }
  return true;
}

using Resealed = std::vector<std::optional<RecordLines>>;

}  // namespace

bool WriteReKeyed(const format::Lines& lines, const BookCipher& from, const NewKey& key,
                  FileSink& sink, bool& damaged) {
  damaged = false;
  const BookCipher& to = *key.cipher;
  std::unique_ptr<BookCipher::HeaderStamper> stamper = to.NewHeaderStamper();
  // Until the lines are known, the header stamped for none holds its place: the same size.
  const std::string placeholder = to.NewHeaderStamper()->Stamp(key.header);
  LineWriter writer(sink, *stamper);
  writer.HeaderLine(placeholder);

  const auto has_body = [&lines](std::size_t i) { return format::BodyLineOf(i) < lines.size(); };
  const auto reseal = [&](Batch batch) {
    Resealed records(batch.end - batch.begin);
    if (batch.large) return records;
    ParallelFor(records.size(), [&](std::size_t k) {
      const std::size_t i = batch.begin + k;
      records[k] = ResealRecord(lines[format::HeaderLineOf(i)],
                                has_body(i) ? lines[format::BodyLineOf(i)] : std::string_view(),
                                has_body(i), from, i, to, i);
    });
    return records;
  };
  // A large body on this thread, in pieces: its size is known before its first byte.
  const auto stream_large = [&](std::size_t i) {
    const std::string_view header = lines[format::HeaderLineOf(i)];
    const std::string_view body = lines[format::BodyLineOf(i)];
    std::string plain;
    std::optional<std::string> resealed = ResealHeader(header, from, i, to, i, plain);
    crypto::Wipe(plain);
    if (!resealed) return false;
    writer.Line(*resealed);
    const std::size_t size = ResealedBodySize(header, body.size(), from, to);
    std::size_t written = 0;
    writer.BeginLine(size);
    const bool opened =
        ResealBodyInPieces(header, body, from, i, to, i, [&](std::string_view piece) {
          written += piece.size();
          writer.Add(piece);
        });
    writer.EndLine();
    return opened && written == size;
  };

  const std::vector<Batch> batches = BatchesOf(lines);
  std::future<Resealed> next;
  if (!batches.empty()) next = std::async(std::launch::async, reseal, batches[0]);
  for (std::size_t b = 0; b < batches.size() && !damaged; ++b) {
    const Resealed records = next.get();
    if (b + 1 < batches.size()) next = std::async(std::launch::async, reseal, batches[b + 1]);
    if (batches[b].large) {
      damaged = !stream_large(batches[b].begin);
      continue;
    }
    for (const std::optional<RecordLines>& record : records) {
      if (!record) {
        damaged = true;
        break;
      }
      writer.Line(record->header);
      if (record->has_body) writer.Line(record->body);
    }
  }
  if (next.valid()) next.wait();
  if (!writer.Finish() || damaged) return false;
  const std::string header = stamper->Stamp(key.header);
  if (header.size() != placeholder.size()) return false;
  return header == placeholder || WriteAt(sink.fd(), header, 0);
}

}  // namespace vev::engine
