#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "engine/record_identity.h"

namespace vev::engine {

class Book;

// A record as the program works with it, its fields deciphered: what the book's lines spell with
// tag names and ciphers, the rest of the program reads as fields. Texts are GBK byte strings.
struct Record {
  std::string title;
  std::string info;
  bool word_wrap = false;
  std::int32_t caret_mark = 0;  // 0: none
  bool included_book = false;   // its text is another book's lines
  std::string text;
  std::optional<RecordIdentity> identity;  // none in records written before identities

  // Wipes the deciphered texts.
  void Wipe();
};

Record RecordOf(const Book& book, std::size_t index);

}  // namespace vev::engine
