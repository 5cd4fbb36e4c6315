#pragma once

#include <string_view>

namespace vev::text {

// What the user asks an imported file to be read as.
enum class EncodingChoice { kAuto, kUtf8, kGbk, kBig5 };

enum class TextEncoding {
  kAscii,  // no byte above 0x7F: both readings agree
  kUtf8,
  kGbk,  // GB18030, which GBK is part of
  kUtf16Le,
  kUtf16Be,
  kBig5,  // code page 950; only ever chosen, never guessed
};

// The name people know the encoding by: "UTF-8", "GBK", "UTF-16LE", "BIG5"...
[[nodiscard]] const char* EncodingName(TextEncoding encoding);

// The encoding a text file was most plausibly written in. A UTF-16 byte-order mark, or a zero in
// every other byte, means UTF-16. A UTF-8 byte-order mark means UTF-8 when the rest is valid
// UTF-8. A text valid in only one of UTF-8 and GB18030 is that one; a text valid in both (short
// GBK texts often are) is read the way that gives more ordinary text: Chinese characters, CJK and
// general punctuation, and Latin letters inside words, rather than symbols, combining marks or
// letters of other scripts; on a tie, UTF-8. A text valid in neither counts as GBK, kept byte for
// byte.
[[nodiscard]] TextEncoding GuessTextEncoding(std::string_view bytes);

}  // namespace vev::text
