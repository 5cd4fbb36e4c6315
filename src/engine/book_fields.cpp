#include "engine/book_fields.h"

#include "crypto/fast_hash.h"
#include "format/book_layout.h"
#include "format/field_names.h"
#include "format/record_header.h"
#include "format/tag_fields.h"

namespace vev::engine {

using format::BodyLineOf;
using format::HeaderLineOf;

std::string HeaderTag(const Book& book, std::string_view name) {
  if (book.Lines().empty()) return {};
  return format::GetTagValue(book.Lines()[0], name);
}

BookKind KindOf(const Book& book) {
  return book.Cipher() ? book.Cipher()->Kind() : BookKind::kClassic;
}

std::string KeyCheckOf(const Book& book) {
  return book.Cipher() ? book.Cipher()->KeyCheck() : crypto::FastHash16Hex(book.ClassicKey());
}

// The order matters: Ready comes before the cipher is used, the empty check before lines[0], and
// the key check before VerifyLines, which presumes a key that has passed it.
bool Verifies(const Book& book, const format::Lines& lines) {
  return book.Ready() && !lines.empty() &&
         format::GetTagValue(lines[0], "KEYHASH") == KeyCheckOf(book) &&
         book.Cipher()->VerifyLines(lines) == Verdict::kOk;
}

// Takes lines by value, so the stamp goes into the copy and the book's own lines stay as they are.
format::Lines StampedCopy(const Book& book, format::Lines lines) {
  book.Cipher()->StampHeader(lines);
  return lines;
}

std::string_view HeaderOf(const Book& book, std::size_t index) {
  return book.Lines()[HeaderLineOf(index)];
}

// A record's header may be the last line of the book, with no body after it.
bool HasBody(const Book& book, std::size_t index) {
  return BodyLineOf(index) < book.Lines().size();
}

std::string InfoOf(const Book& book, std::size_t index) {
  return OpenFor(book, format::StoredInfo(HeaderOf(book, index)), index, FieldKind::kInfo);
}

std::string TextOf(const Book& book, std::size_t index) {
  if (index >= book.RecordCount() || !HasBody(book, index)) return {};
  return OpenFor(book, book.Lines()[BodyLineOf(index)], index, FieldKind::kBody);
}

void TextInto(const Book& book, std::size_t index, std::string& text) {
  // Not cleared first when there is a body: the cipher writes over the bytes held, so a buffer
  // reused from record to record is not filled with zeros before each text.
  if (index >= book.RecordCount() || !HasBody(book, index)) {
    text.clear();
    return;
  }
  const std::string_view stored = book.Lines()[BodyLineOf(index)];
  if (const std::size_t size = book.Cipher()->PlainSize(stored.size()); size > text.capacity()) {
    // Growing the string frees its old storage, which still holds the previous record's text, so
    // that is wiped first.
    crypto::Wipe(text);
    format::ReserveInHugePages(text, size);
  }
  (void)book.Cipher()->OpenInto(stored, index, FieldKind::kBody, text);
}

void TextInPieces(const Book& book, std::size_t index, const BookCipher::PieceSink& sink) {
  if (index >= book.RecordCount() || !HasBody(book, index)) return;
  (void)book.Cipher()->OpenInPieces(book.Lines()[BodyLineOf(index)], index, FieldKind::kBody, sink);
}

std::string SealFor(const Book& book, std::string_view plain, std::size_t index, FieldKind kind) {
  return book.Cipher()->Seal(plain, index, kind);
}

// A value that does not verify comes back like an empty one; callers cannot tell the two apart
// here.
std::string OpenFor(const Book& book, std::string_view stored, std::size_t index, FieldKind kind) {
  return book.Cipher()->Open(stored, index, kind).value_or(std::string());
}

std::uint64_t TextHashOf(const Book& book, std::size_t index) {
  // A missing body hashes like an empty text.
  if (index >= book.RecordCount() || !HasBody(book, index)) return TextHash({});
  const std::string_view body = book.Lines()[BodyLineOf(index)];
  // Here the cipher leaves an included book's body unsealed, so there is nothing to open and the
  // stored line is hashed as it stands.
  if (format::IsIncludedBook(HeaderOf(book, index)) && !book.Cipher()->SealsIncludedBooks()) {
    return TextHash(body);
  }
  TextHasher hasher;
  TextInPieces(book, index, [&hasher](std::string_view piece) { hasher.Add(piece); });
  return hasher.Final();
}

// The caller supplies text_hash, so one that already has it need not decipher the text again.
VersionHash VersionOfRecord(const Book& book, std::size_t index, std::uint64_t text_hash) {
  std::string info = InfoOf(book, index);
  const VersionHash version =
      VersionOf(book.Titles()[index], info, format::WordWrapOn(HeaderOf(book, index)), text_hash);
  crypto::Wipe(info);
  return version;
}

}  // namespace vev::engine
