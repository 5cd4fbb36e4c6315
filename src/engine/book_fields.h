#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "engine/book.h"
#include "engine/book_cipher.h"
#include "engine/record_identity.h"
#include "format/line_list.h"

namespace vev::engine {

// What an open book's lines say, read through its cipher: a field of its header, the kind and
// check value of its key, and each record's header, information and text. They change nothing,
// so they live beside Book rather than in it.
//
// Texts are GBK byte strings, as stored.

// Value of a field of the book header; empty without lines or field.
std::string HeaderTag(const Book& book, std::string_view name);
// Kind of the open book (classic when none is open).
BookKind KindOf(const Book& book);
// The key in force's check value as the book's KEYHASH would hold it.
std::string KeyCheckOf(const Book& book);
// Whether lines are a book under the key in force, intact.
bool Verifies(const Book& book, const format::Lines& lines);
// A copy of lines with the header stamped with the book's key check and seal.
format::Lines StampedCopy(const Book& book, format::Lines lines);

std::string_view HeaderOf(const Book& book, std::size_t index);
bool HasBody(const Book& book, std::size_t index);
// The deciphered information and text of a record; empty when it has none.
std::string InfoOf(const Book& book, std::size_t index);
std::string TextOf(const Book& book, std::size_t index);
// The text into text, whose storage is reused from record to record.
void TextInto(const Book& book, std::size_t index, std::string& text);
// The text handed to sink in pieces where the cipher allows (a large record is never copied).
void TextInPieces(const Book& book, std::size_t index, const BookCipher::PieceSink& sink);
// TextHash of a record's text (of a classic book's included book, its stored lines), read in
// pieces; and the record's version with that text.
std::uint64_t TextHashOf(const Book& book, std::size_t index);
VersionHash VersionOfRecord(const Book& book, std::size_t index, std::uint64_t text_hash);
// The same for the version a record has now (deciphering its text).
inline VersionHash VersionOfRecord(const Book& book, std::size_t index) {
  return VersionOfRecord(book, index, TextHashOf(book, index));
}

// The stored form of a value of record index, and a stored value opened (empty when it does not
// verify; every value was verified when the book was opened).
std::string SealFor(const Book& book, std::string_view plain, std::size_t index, FieldKind kind);
std::string OpenFor(const Book& book, std::string_view stored, std::size_t index, FieldKind kind);

}  // namespace vev::engine
