#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vev::text {

// Each gives nothing when the conversion cannot run (OpenCC data missing, say); the caller then
// keeps its text unchanged. The text ends at its first NUL. Towards traditional characters, text
// already written in them stays as it is (ConvertSimplifiedParts, text/chinese_script.h).
// GbToBig5 also gives nothing when a character has no BIG5 form; GbToBig5Lossy writes '?' for it.
[[nodiscard]] std::optional<std::string> GbToBig5(std::string_view gbk);
[[nodiscard]] std::optional<std::string> GbToBig5Lossy(std::string_view gbk);
[[nodiscard]] std::optional<std::string> Big5ToGb(std::string_view big5);
[[nodiscard]] std::optional<std::string> GbToTraditional(std::string_view gbk);
[[nodiscard]] std::optional<std::string> GbToSimplified(std::string_view gbk);

// Utf8FromBytes(GbToTraditional(BytesFromUtf8(utf8))), and the same towards simplified: the
// conversion of UTF-8 text as its GBK bytes, read through GB18030, would be converted, without
// the trip through those bytes where they would give the text back as it is.
[[nodiscard]] std::optional<std::string> Utf8ToTraditional(std::string_view utf8);
[[nodiscard]] std::optional<std::string> Utf8ToSimplified(std::string_view utf8);
// The same in consecutive parts, which a caller may write out one after another unjoined.
using TextParts = std::vector<std::string>;
[[nodiscard]] std::optional<TextParts> Utf8ToTraditionalParts(std::string_view utf8);
[[nodiscard]] std::optional<TextParts> Utf8ToSimplifiedParts(std::string_view utf8);

// The first character of a text that the target cannot hold, as book bytes (GB18030), and its
// line (from 1); no character for bytes of the source that are none of its characters.
struct MissingCharacter {
  std::string character;
  std::size_t line = 0;
};
using MissingInBig5 = MissingCharacter;
struct Big5Conversion {
  std::optional<std::string> big5;          // nothing when the conversion failed
  std::optional<MissingCharacter> missing;  // why it failed, when a character was the cause
};
// GbToBig5, or with `lossy` GbToBig5Lossy, telling which character stopped it.
[[nodiscard]] Big5Conversion GbToBig5Checked(std::string_view gbk, bool lossy = false);

struct GbkConversion {
  std::optional<std::string> gbk;           // nothing when the conversion failed
  std::optional<MissingCharacter> missing;  // why it failed, when a character was the cause
};
// Big5ToGb, which writes '?' for a character GBK has no two-byte form for (‧, the kana of
// code page 950) and for bytes that are no BIG5 character; without `lossy` either stops it.
[[nodiscard]] GbkConversion Big5ToGbChecked(std::string_view big5, bool lossy = false);

namespace detail {

// GbToTraditional and GbToSimplified, the text cut at line feeds into pieces of about piece_size
// bytes that are converted on both cores; the result is the same whatever the piece size.
[[nodiscard]] std::optional<std::string> GbToTraditionalInPieces(std::string_view gbk,
                                                                 std::size_t piece_size);
[[nodiscard]] std::optional<std::string> GbToSimplifiedInPieces(std::string_view gbk,
                                                                std::size_t piece_size);

[[nodiscard]] std::optional<std::string> Utf8ToTraditionalInPieces(std::string_view utf8,
                                                                   std::size_t piece_size);
[[nodiscard]] std::optional<std::string> Utf8ToSimplifiedInPieces(std::string_view utf8,
                                                                  std::size_t piece_size);

}  // namespace detail
}  // namespace vev::text
