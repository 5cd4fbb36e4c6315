#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "text/encoding_guess.h"

namespace vev::text {

// Why a file's bytes cannot become text without losing or changing some of them.
enum class DecodeProblem {
  kNone,
  kNulByte,  // a NUL (outside UTF-16), which no text holds: not a text file
  kInvalid,  // bytes that the encoding read has no character for
};

struct DecodedFile {
  std::string text;  // book bytes (GB18030); empty when there is a problem
  TextEncoding encoding = TextEncoding::kAscii;  // read as, or tried as when there is a problem
  DecodeProblem problem = DecodeProblem::kNone;
  std::size_t problem_offset = 0;  // where in the file the first offending byte lies
  // For a guessed encoding, another that reads the file nearly as well (EncodingGuess::rival).
  std::optional<TextEncoding> rival;
};

// A text file's bytes as book bytes, read in the encoding chosen or, for kAuto, guessed
// (WeighTextEncodings); a byte-order mark is dropped. UTF-8, UTF-16 and BIG5 become GB18030,
// which holds every character; GBK stays byte for byte, but for a lone 0x80, which code page 936
// writes for the euro sign and which becomes GB18030's €. Nothing is ever replaced: a NUL byte
// or a byte that does not belong to the encoding makes a problem and no text.
[[nodiscard]] DecodedFile DecodeTextFile(std::string_view bytes,
                                         EncodingChoice choice = EncodingChoice::kAuto);

}  // namespace vev::text
