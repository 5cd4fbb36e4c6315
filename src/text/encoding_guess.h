#pragma once

#include <string_view>

namespace vev::text {

// What the user asks an imported file to be read as.
enum class EncodingChoice { kAuto, kUtf8, kGbk };

enum class TextEncoding {
  kAscii,  // no byte above 0x7F: both readings agree
  kUtf8,
  kGbk,  // GB18030, which GBK is part of
};

// The encoding a text file was most plausibly written in. A UTF-8 byte-order mark means UTF-8; a
// text valid in only one of UTF-8 and GB18030 is that one; a text valid in both (short GBK texts
// often are) is read the way that gives more ordinary text: common Chinese characters, CJK and
// general punctuation, and Latin letters inside words, rather than rare characters, symbols,
// combining marks or other scripts. A text valid in neither counts as GBK, kept byte for byte.
[[nodiscard]] TextEncoding GuessTextEncoding(std::string_view bytes);

}  // namespace vev::text
