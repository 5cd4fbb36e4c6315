#include "engine/book_read.h"

#include "engine/book_file.h"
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

Keyed KeyFor(std::string_view header, const BookReadRequest& request) {
  if (request.known_cipher) {
    if (const std::optional<Verdict> known = KnownKeyVerdict(header, *request.known_cipher)) {
      return {request.known_cipher, *known};
    }
  }
  OpenedCipher opened = CipherForBook(header, request.password.view(), request.allow_costly_key);
  return {std::move(opened.cipher), opened.verdict};
}

}  // namespace

BookRead ReadBook(const BookReadRequest& request, const ReadProgress& progress) {
  BookRead out;
  out.path = request.path;
  out.password_generation = request.password_generation;
  const std::optional<FileIdentity> before = StatOfFile(request.path);
  // The key is derived from the header before the rest of the file is read, so that a strong
  // book's derivation never holds its memory beside the whole file, and a wrong password is
  // refused before the rest is read for more than its line count.
  const std::optional<std::string> start = ReadFileStart(request.path, kHeaderReadLimit);
  if (!start) return out;
  const std::optional<std::string_view> early_header = WholeHeader(*start);
  std::optional<Keyed> opened;
  if (early_header) opened = KeyFor(*early_header, request);
  if (opened && opened->verdict != Verdict::kOk) {
    const std::optional<std::size_t> line_count = CountFileLines(request.path);
    if (!line_count) return out;
    out.read = true;
    out.cipher = std::move(opened->cipher);
    out.verdict = opened->verdict;
    out.line_count = *line_count;
    if (!start->empty()) out.lines = format::Lines{*early_header};
    return out;
  }
  std::shared_ptr<format::LineBuffer> buffer;
  std::size_t size = 0;
  if (!ReadFileBuffer(request.path, buffer, size, progress)) return out;
  out.read = true;
  std::string_view bytes(buffer->data(), size);
  if (request.identify) out.identity = IdentityOfBytes(request.path, before, bytes);
  const std::string_view header = format::FirstLine(bytes);
  // A header too long to read first, or one that changed between the two reads, is taken from
  // the whole file.
  if (!opened || header != *early_header) opened = KeyFor(header, request);
  out.cipher = std::move(opened->cipher);
  out.verdict = opened->verdict;
  if (out.verdict != Verdict::kOk) {
    out.line_count = format::CountLines(bytes.substr(0, bytes.find('\0')));
    if (!bytes.empty()) out.lines = format::Lines{header};
    return out;
  }
  out.lines = format::Lines::FromBuffer(std::move(buffer), size);
  out.line_count = out.lines.size();
  out.verdict = out.cipher->VerifyLines(out.lines);
  // The lines end at the first NUL: whatever follows it is outside a strong book's seal.
  if (out.cipher->Kind() == BookKind::kStrong && bytes.find('\0') != std::string_view::npos) {
    out.verdict = Verdict::kDamaged;
  }
  if (out.verdict != Verdict::kOk) return out;
  std::optional<format::Lines> titles = OpenTitles(*out.cipher, out.lines);
  if (!titles) {
    out.verdict = Verdict::kDamaged;
    return out;
  }
  out.titles = std::move(*titles);
  return out;
}

std::optional<format::Lines> OpenTitles(const BookCipher& cipher, const format::Lines& lines) {
  // Laid end to end in one buffer: a book of millions of short records would otherwise spend
  // more on a string per title than its file holds.
  format::PackedLinesBuilder titles;
  std::string title;
  std::size_t index = 0;
  for (std::size_t i = 1; i < lines.size(); i += 2, ++index) {
    if (!cipher.OpenInto(format::GetTagValue(lines[i], "CAP"), index, FieldKind::kTitle, title)) {
      crypto::Wipe(title);
      return std::nullopt;
    }
    titles.Add(title);
  }
  crypto::Wipe(title);
  return titles.Finish();
}

}  // namespace vev::engine
