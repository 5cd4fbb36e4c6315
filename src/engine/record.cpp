/*
 * Assembles a copy of one of a book's records with its texts deciphered, and clears those three
 * texts when the caller asks.
 */
#include "engine/record.h"

#include "crypto/secure_bytes.h"
#include "engine/book.h"
#include "engine/book_fields.h"
#include "engine/identity_fields.h"
#include "format/record_header.h"

namespace vev::engine {

void Record::Wipe() {
  crypto::Wipe(title);
  crypto::Wipe(info);
  crypto::Wipe(text);
}

// index must name an existing title of the book; the same index selects the header, information
// and text.
Record RecordOf(const Book& book, std::size_t index) {
  const std::string_view header = HeaderOf(book, index);
  Record record;
  record.title = book.Titles()[index];
  record.info = InfoOf(book, index);
  record.word_wrap = format::WordWrapOn(header);
  record.caret_mark = format::CaretMark(header);
  record.included_book = format::IsIncludedBook(header);
  record.text = TextOf(book, index);
  record.identity = IdentityInHeader(*book.Cipher(), header);
  return record;
}

}  // namespace vev::engine
