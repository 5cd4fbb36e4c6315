#include "engine/book_read.h"

#include <future>

#include "engine/book_file.h"
#include "format/book_layout.h"
#include "format/record_header.h"
#include "format/tag_fields.h"

namespace vev::engine {
namespace {

// Bytes read first to find the header line: far more than any header this program writes.
constexpr std::size_t kHeaderReadLimit = 64 << 10;

// The identity of the version just read, its hash taken from the bytes in hand rather than from
// a second read of the file.
std::optional<FileIdentity> IdentityOfBytes(const std::string& path,
                                            const std::optional<FileIdentity>& before,
                                            std::string_view bytes) {
  std::optional<FileIdentity> after = StatOfFile(path);
  if (!before || !after || !before->SameStat(*after) ||
      static_cast<std::size_t>(after->size) != bytes.size())
    return FileIdentity{};
  IdentityHasher hasher;
  hasher.Add(bytes);
  after->hash = hasher.Finish();
  return after;
}

// The header line when start, the first bytes of a file, holds it whole.
std::optional<std::string_view> WholeHeader(std::string_view start) {
  const std::string_view header = format::FirstLine(start);
  if (header.size() == start.size() && start.size() == kHeaderReadLimit) return std::nullopt;
  return header;
}

// The cipher for a book with this header, and whether it opens the book: the known one when it
// holds the book's key (nothing to derive), otherwise one derived from the password.
struct Keyed {
  std::shared_ptr<const BookCipher> cipher;
  Verdict verdict = Verdict::kDamaged;
};

// The cipher that request already holds, when it holds this book's key: nothing to derive.
std::optional<Keyed> KnownKey(std::string_view header, const BookReadRequest& request) {
  if (!request.known_cipher) return std::nullopt;
  const std::optional<Verdict> known = KnownKeyVerdict(header, *request.known_cipher);
  if (!known) return std::nullopt;
  return Keyed{request.known_cipher, *known};
}

Keyed KeyFor(std::string_view header, const BookReadRequest& request) {
  if (std::optional<Keyed> known = KnownKey(header, request)) return std::move(*known);
  OpenedCipher opened = CipherForBook(header, request.password.view(), request.allow_costly_key);
  return {std::move(opened.cipher), opened.verdict};
}

// The whole file in one buffer, split into lines, with its identity when asked and the summary
// a strong seal covers when asked.
struct WholeFile {
  bool read = false;
  std::shared_ptr<format::LineBuffer> buffer;
  std::size_t size = 0;
  format::Lines lines;
  std::optional<FileIdentity> identity;
  std::string summary;  // empty unless asked
};

// refused, when given, turns true once the key is found not to open the book: the summary is
// then left untaken.
WholeFile ReadWholeFile(const BookReadRequest& request, const std::optional<FileIdentity>& before,
                        const std::atomic<bool>* refused, const ReadProgress& progress) {
  WholeFile file;
  if (!ReadFileBuffer(request.path, file.buffer, file.size, progress)) return file;
  file.read = true;
  const std::string_view bytes(file.buffer->data(), file.size);
  if (request.identify) file.identity = IdentityOfBytes(request.path, before, bytes);
  file.lines = format::Lines::FromBuffer(file.buffer, file.size);
  if (refused) file.summary = SealedLinesSummary(file.lines, refused);
  return file;
}

// The book's lines verified with the key found, and its titles deciphered.
void VerifyAndOpenTitles(WholeFile& file, BookRead& out) {
  const std::string_view bytes(file.buffer->data(), file.size);
  out.lines = std::move(file.lines);
  out.line_count = out.lines.size();
  out.verdict = file.summary.empty() ? out.cipher->VerifyLines(out.lines)
                                     : out.cipher->VerifySummary(out.lines, file.summary);
  // The lines end at the first NUL: whatever follows it is outside a strong book's seal.
  if (out.cipher->Kind() == BookKind::kStrong && bytes.find('\0') != std::string_view::npos) {
    out.verdict = Verdict::kDamaged;
  }
  if (out.verdict != Verdict::kOk) return;
  std::optional<format::Lines> titles = OpenTitles(*out.cipher, out.lines);
  if (!titles) {
    out.verdict = Verdict::kDamaged;
    return;
  }
  out.titles = std::move(*titles);
}

}  // namespace

BookRead ReadBook(const BookReadRequest& request, const ReadProgress& progress) {
  BookRead out;
  out.path = request.path;
  out.password_generation = request.password_generation;
  const std::optional<FileIdentity> before = StatOfFile(request.path);
  // The key is derived from the header before the book's lines are looked at, so that a wrong
  // password is refused before the file is read for more than its line count.
  const std::optional<std::string> start = ReadFileStart(request.path, kHeaderReadLimit);
  if (!start) return out;
  const std::optional<std::string_view> early_header = WholeHeader(*start);
  std::optional<Keyed> opened;
  std::optional<WholeFile> file;
  if (early_header) opened = KnownKey(*early_header, request);
  if (early_header && !opened && format::IsStrongBookHeader(*early_header)) {
    // A strong key's derivation keeps one core busy for most of a second and needs none of the
    // file: another reads it, splits it and takes what the seal covers meanwhile. The two
    // together hold no more than the file beside the derivation's memory.
    std::atomic<bool> refused{false};
    std::future<WholeFile> reading = std::async(
        std::launch::async, [&] { return ReadWholeFile(request, before, &refused, progress); });
    opened = KeyFor(*early_header, request);
    refused = opened->verdict != Verdict::kOk;
    file = reading.get();
  } else if (early_header && !opened) {
    opened = KeyFor(*early_header, request);
  }
  if (opened && opened->verdict != Verdict::kOk) {
    std::optional<std::size_t> line_count;
    if (file) {
      if (file->read) line_count = file->lines.size();
    } else {
      line_count = CountFileLines(request.path);
    }
    if (!line_count) return out;
    out.read = true;
    out.cipher = std::move(opened->cipher);
    out.verdict = opened->verdict;
    out.line_count = *line_count;
    if (!start->empty()) out.lines = format::Lines{*early_header};
    return out;
  }
  if (!file) file = ReadWholeFile(request, before, nullptr, progress);
  if (!file->read) return out;
  out.read = true;
  out.identity = std::move(file->identity);
  const std::string_view header = file->lines.empty() ? std::string_view() : file->lines[0];
  // A header too long to read first, or one that changed between the two reads, is taken from
  // the whole file.
  if (!opened || header != *early_header) opened = KeyFor(header, request);
  out.cipher = std::move(opened->cipher);
  out.verdict = opened->verdict;
  if (out.verdict != Verdict::kOk) {
    out.line_count = file->lines.size();
    if (file->size > 0) out.lines = format::Lines{header};
    return out;
  }
  VerifyAndOpenTitles(*file, out);
  return out;
}

void OpenFirstText(BookRead& read) {
  const std::size_t body = format::BodyLineOf(0);
  if (read.verdict != Verdict::kOk || !read.cipher || body >= read.lines.size()) return;
  read.first_text = std::shared_ptr<std::string>(
      new std::string(
          read.cipher->Open(read.lines[body], 0, FieldKind::kBody).value_or(std::string())),
      [](std::string* text) {
        crypto::Wipe(*text);
        delete text;
      });
}

std::optional<format::Lines> OpenTitles(const BookCipher& cipher, const format::Lines& lines) {
  // Laid end to end in one buffer: a book of millions of short records would otherwise spend
  // more on a string per title than its file holds.
  format::PackedLinesBuilder titles;
  std::string title;
  std::size_t index = 0;
  for (std::size_t i = 1; i < lines.size(); i += 2, ++index) {
    if (!cipher.OpenInto(format::StoredTitle(lines[i]), index, FieldKind::kTitle, title)) {
      crypto::Wipe(title);
      return std::nullopt;
    }
    titles.Add(title);
  }
  crypto::Wipe(title);
  return titles.Finish();
}

}  // namespace vev::engine
