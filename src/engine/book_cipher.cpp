/*
 * Moves sealed record text from one cipher and index to another: each piece is opened under the
 * old pair and sealed again under the new one. ResealRecord drives a whole record, header first,
 * then a body buffer sized by ResealedBodySize and filled by ResealBody. An included book's body
 * is the exception, since each cipher says whether it seals such bodies or keeps them as they are.
 * The caller's plain buffer is reused between steps and still holds deciphered text afterwards, so
 * whoever owns it must wipe it.
 */
#include "engine/book_cipher.h"

#include <cstring>

#include "engine/identity_fields.h"
#include "format/record_header.h"

namespace vev::engine {

std::string BookCipher::Seal(std::string_view plain, std::size_t index, FieldKind kind) const {
  std::string stored(SealedSize(plain.size()), '\0');
  SealInto(plain, index, kind, stored.data());
  return stored;
}

std::optional<std::string> BookCipher::Open(std::string_view stored, std::size_t index,
                                            FieldKind kind) const {
  std::string plain;
  if (!OpenInto(stored, index, kind, plain)) return std::nullopt;
  return plain;
}

using format::IsIncludedBook;

// Edits a copy, so a title or info that does not open yields nullopt and never a half-resealed
// header.
std::optional<std::string> ResealHeader(std::string_view header, const BookCipher& from,
                                        std::size_t from_index, const BookCipher& to,
                                        std::size_t to_index, std::string& plain) {
  std::string resealed(header);
  if (!from.OpenInto(format::StoredTitle(resealed), from_index, FieldKind::kTitle, plain)) {
    return std::nullopt;
  }
  format::SetStoredTitle(resealed, to.Seal(plain, to_index, FieldKind::kTitle));
  if (!from.OpenInto(format::StoredInfo(resealed), from_index, FieldKind::kInfo, plain)) {
    return std::nullopt;
  }
  format::SetStoredInfo(resealed, to.Seal(plain, to_index, FieldKind::kInfo));
  // Compares addresses, not keys: a move to another index under the same cipher object leaves the
  // identity fields as they are.
  if (&from != &to) ResealIdentityFields(resealed, from, to);
  return resealed;
}

// Must agree with what ResealBody writes. An included body of 500 bytes stays 500 if neither
// cipher seals included books, and becomes to.SealedSize(500) if only the new one does.
std::size_t ResealedBodySize(std::string_view header, std::size_t body_size, const BookCipher& from,
                             const BookCipher& to) {
  const bool included = IsIncludedBook(header);
  const std::size_t plain =
      included && !from.SealsIncludedBooks() ? body_size : from.PlainSize(body_size);
  return included && !to.SealsIncludedBooks() ? plain : to.SealedSize(plain);
}

bool ResealBody(std::string_view header, std::string_view body, const BookCipher& from,
                std::size_t from_index, const BookCipher& to, std::size_t to_index, char* out,
                std::string& plain) {
  const bool included = IsIncludedBook(header);
  std::string_view text = body;
  if (!included || from.SealsIncludedBooks()) {
    // The caller sized out from PlainSize, so text of another length would not fit it exactly and
    // is refused.
    if (!from.OpenInto(body, from_index, FieldKind::kBody, plain) ||
        plain.size() != from.PlainSize(body.size())) {
      return false;
    }
    text = plain;
  }
  if (included && !to.SealsIncludedBooks()) {
    // An empty view may hold a null pointer, which memcpy must not be given even for zero bytes.
    if (!text.empty()) std::memcpy(out, text.data(), text.size());
  } else {
    to.SealInto(text, to_index, FieldKind::kBody, out);
  }
  return true;
}

bool ResealBodyInPieces(std::string_view header, std::string_view body, const BookCipher& from,
                        std::size_t from_index, const BookCipher& to, std::size_t to_index,
                        const BookCipher::PieceSink& out) {
  const bool included = IsIncludedBook(header);
  const bool opens = !included || from.SealsIncludedBooks();
  // Yields the plain body piece by piece, so this function never gathers it whole.
  const BookCipher::PieceSource source = [&](const BookCipher::PieceSink& sink) {
    if (!opens) {
      if (!body.empty()) sink(body);
      return true;
    }
    return from.OpenInPieces(body, from_index, FieldKind::kBody, sink);
  };
  if (included && !to.SealsIncludedBooks()) return source(out);
  // The plain length is needed before source has produced anything, so it is computed from the
  // stored size.
  const std::size_t plain = opens ? from.PlainSize(body.size()) : body.size();
  return to.SealInPieces(plain, to_index, FieldKind::kBody, source, out);
}

std::optional<RecordLines> ResealRecord(std::string_view header, std::string_view body,
                                        bool has_body, const BookCipher& from,
                                        std::size_t from_index, const BookCipher& to,
                                        std::size_t to_index) {
  std::string plain;  // one buffer for the record's texts, wiped at the end
  std::optional<RecordLines> record;
  if (std::optional<std::string> resealed =
          ResealHeader(header, from, from_index, to, to_index, plain)) {
    record = RecordLines{std::move(*resealed), {}, has_body};
    if (has_body) {
      record->body.resize(ResealedBodySize(header, body.size(), from, to));
      if (!ResealBody(header, body, from, from_index, to, to_index, record->body.data(), plain)) {
        record.reset();
      }
    }
  }
  // Reached on failure too; an early return above would leave deciphered text in memory.
  crypto::Wipe(plain);
  return record;
}

std::optional<RecordLines> ResealRecord(RecordLines record, const BookCipher& from,
                                        std::size_t from_index, const BookCipher& to,
                                        std::size_t to_index) {
  return ResealRecord(record.header, record.body, record.has_body, from, from_index, to, to_index);
}

}  // namespace vev::engine
