#pragma once

#include <cstdint>

namespace vev::text {

// How surprising each character is in a Chinese text file, in bits: the common characters of
// Chinese text cost a few, rare ideographs, symbols and letters of other scripts more, and what
// no text file holds (controls, bare combining marks, private-use characters) most. Reading the
// same bytes in two encodings, the one whose characters cost less in all is the likelier.
//
// Accented Latin letters are cheap next to an ASCII letter, as inside a word, and the signs of
// Latin-1 (× © and the no-break space) next to ASCII; alone among other characters both are as
// dear as a rare ideograph.
class TextCost {
 public:
  void Add(char32_t code_point);
  // The cost of all the characters added.
  [[nodiscard]] std::uint64_t Bits();

 private:
  void Settle(char32_t next);

  std::uint64_t bits_ = 0;
  char32_t before_ = 0;   // the character before the pending one; 0 at the start
  char32_t pending_ = 0;  // a Latin character whose cost waits for the character after it
  bool has_pending_ = false;
};

}  // namespace vev::text
