#pragma once

#include <optional>
#include <string_view>

namespace vev::text {

// What the user asks an imported file to be read as.
enum class EncodingChoice { kAuto, kUtf8, kGbk, kBig5, kUtf16Le, kUtf16Be };

enum class TextEncoding {
  kAscii,  // no byte above 0x7F: every encoding but UTF-16 reads it alike
  kUtf8,
  kGbk,  // GB18030, which GBK is part of
  kUtf16Le,
  kUtf16Be,
  kBig5,  // code page 950
};

// The name people know the encoding by: "UTF-8", "GBK", "UTF-16LE", "BIG5"...
[[nodiscard]] const char* EncodingName(TextEncoding encoding);

struct EncodingGuess {
  TextEncoding encoding = TextEncoding::kAscii;
  // Another encoding that reads the bytes nearly as plausibly, when there is one: the guess is
  // then doubtful (a text of a character or two often is).
  std::optional<TextEncoding> rival;
};

// The encoding a text file was most plausibly written in. A byte-order mark decides: UTF-16's,
// and UTF-8's when the rest is valid UTF-8. Bytes all below 0x80 are ASCII. Otherwise each of
// UTF-8, GB18030, BIG5 and UTF-16 (either byte order) that reads the bytes whole is weighed by
// how ordinary the characters it reads are in Chinese text (TextCost), with a small lead for
// UTF-8, then GBK, as the encodings most files come in; the least surprising reading wins. A
// text that none of them reads whole counts as GBK.
[[nodiscard]] EncodingGuess WeighTextEncodings(std::string_view bytes);
[[nodiscard]] TextEncoding GuessTextEncoding(std::string_view bytes);

}  // namespace vev::text
