#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vev::text {

// Book bytes (read as GB18030) to UTF-8 and back, losing no byte: a byte that does not decode
// becomes a private-use character reserved for it, and encoding turns that back into the byte.
// BytesFromUtf8(Utf8FromBytes(b)) == b for every byte string b.
std::string Utf8FromBytes(std::string_view bytes);
std::string BytesFromUtf8(std::string_view utf8);

// The same bytes from UTF-16 text: BytesFromUtf16(t) == BytesFromUtf8(UTF-8 of t), where a lone
// surrogate becomes '?' as a UTF-8 conversion makes it. The Append form adds to the end of `out`.
std::string BytesFromUtf16(std::u16string_view utf16);
void AppendBytesFromUtf16(std::u16string_view utf16, std::string& out);

// BytesFromUtf16(utf16).size(), counted without building the bytes.
[[nodiscard]] std::size_t EncodedLength(std::u16string_view utf16);

// The shortest leading part of `utf16` whose bytes number at least `bytes` (all of it when the
// whole text encodes to fewer), never splitting a surrogate pair: its length in UTF-16 units and
// in bytes. `bytes` may fall inside a character's bytes; the prefix then takes that character.
struct Utf16Prefix {
  std::size_t units = 0;
  std::size_t bytes = 0;
};
[[nodiscard]] Utf16Prefix PrefixCoveringBytes(std::u16string_view utf16, std::size_t bytes);

// The character that begins at byte `pos` (< bytes.size()) as Utf8FromBytes reads it: its code
// point, or for a byte that does not decode the private-use one reserved for it, and its length
// in bytes (1, 2 or 4). Walking a text with it finds the same character boundaries.
struct GbChar {
  char32_t code_point = 0;
  std::size_t length = 1;
};
[[nodiscard]] GbChar CharAt(std::string_view bytes, std::size_t pos);

// True when `s` is well-formed UTF-8: no stray or missing continuation bytes, overlong forms,
// surrogates or code points past U+10FFFF. BytesFromUtf8 writes '?' for each byte that is not.
[[nodiscard]] bool IsValidUtf8(std::string_view s);
// Where the first byte that is not part of well-formed UTF-8 lies; npos when there is none.
[[nodiscard]] std::size_t FirstInvalidUtf8(std::string_view s);

// Where the first byte lies that GB18030 reads as no character (CharAt gives it a private-use
// one: a stray byte, a lead byte cut short or before a wrong trail, a four-byte sequence with no
// character); npos when there is none. A lone 0x80, which code page 936 reads as the euro sign,
// counts as a character here.
[[nodiscard]] std::size_t FirstUndecodableGb(std::string_view bytes);

// True when Utf8FromBytes(BytesFromUtf8(utf8)) == utf8: `utf8` is well-formed and holds neither
// a character GB18030 lacks nor one of the private-use characters that stand for a lone byte.
[[nodiscard]] bool RoundTripsThroughBytes(std::string_view utf8);

}  // namespace vev::text
