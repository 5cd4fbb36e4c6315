#include "text/encoding_guess.h"

#include <algorithm>
#include <cstddef>
#include <optional>

#include "text/gb_codec.h"

namespace vev::text {
namespace {

using Byte = unsigned char;

bool IsAsciiLetter(Byte c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Letters of the Latin-1 and Latin Extended-A/B blocks (the two signs among them excluded).
bool IsLatinLetter(char32_t cp) {
  return cp >= 0xC0 && cp <= 0x24F && cp != 0xD7 && cp != 0xF7;
}

// The signs of Latin-1 (× ÷ © « » and the like): common in any text, so as plausible as a rare
// ideograph of GBK made of the same two bytes.
bool IsLatinSign(char32_t cp) {
  return (cp >= 0xA0 && cp <= 0xBF) || cp == 0xD7 || cp == 0xF7;
}

// Characters of three UTF-8 bytes that Chinese text is made of: the unified ideographs, CJK
// punctuation, full-width forms, and dashes, quotation marks and the ellipsis.
bool IsOrdinaryWide(char32_t cp) {
  return (cp >= 0x4E00 && cp <= 0x9FFF) || (cp >= 0x3000 && cp <= 0x303F) ||
         (cp >= 0xFF01 && cp <= 0xFF5E) || (cp >= 0x2010 && cp <= 0x2027);
}

// The GB2312 part of GBK: its punctuation row, its full-width row and its two levels of common
// characters. Everything else GBK holds is rare.
bool IsCommonGb(Byte lead, Byte trail) {
  if (trail < 0xA1 || trail > 0xFE) return false;
  return lead == 0xA1 || lead == 0xA3 || (lead >= 0xB0 && lead <= 0xF7);
}

// Bytes of ordinary characters in s read as UTF-8; s must be valid UTF-8. An accented Latin
// letter counts next to an ASCII letter, as inside a word, where a Chinese character seldom is.
std::size_t OrdinaryUtf8Bytes(std::string_view s) {
  std::size_t score = 0;
  bool after_letter = false;
  for (std::size_t i = 0; i < s.size();) {
    const auto c = static_cast<Byte>(s[i]);
    if (c < 0x80) {
      after_letter = IsAsciiLetter(c);
      ++i;
      continue;
    }
    const std::size_t length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
    char32_t cp = c & (length == 2 ? 0x1F : length == 3 ? 0x0F : 0x07);
    for (std::size_t k = 1; k < length; ++k) cp = cp << 6 | (static_cast<Byte>(s[i + k]) & 0x3F);
    const bool before_letter = i + length < s.size() && IsAsciiLetter(s[i + length]);
    const bool latin = IsLatinLetter(cp);
    if (IsOrdinaryWide(cp) || (latin && (after_letter || before_letter))) {
      score += length;
    } else if (IsLatinSign(cp)) {
      score += 1;
    }
    after_letter = latin;
    i += length;
  }
  return score;
}

// CJK unified ideographs, extension A and the compatibility block: the other characters GBK
// holds beyond GB2312, most of them traditional forms.
bool IsIdeograph(char32_t cp) {
  return (cp >= 0x4E00 && cp <= 0x9FFF) || (cp >= 0x3400 && cp <= 0x4DBF) ||
         (cp >= 0xF900 && cp <= 0xFAFF);
}

// How ordinary s reads as GB18030, in bytes of common characters (GB2312's) with half weight for
// the other ideographs; nothing when s is not
// well-formed GB18030.
std::optional<std::size_t> OrdinaryGbBytes(std::string_view s) {
  auto byte = [s](std::size_t i) { return static_cast<Byte>(s[i]); };
  auto lead = [](Byte c) { return c >= 0x81 && c <= 0xFE; };
  auto digit = [](Byte c) { return c >= 0x30 && c <= 0x39; };
  std::size_t score = 0;
  for (std::size_t i = 0; i < s.size();) {
    const Byte c = byte(i);
    if (c < 0x80) {
      ++i;
      continue;
    }
    if (!lead(c) || i + 1 >= s.size()) return std::nullopt;
    const Byte trail = byte(i + 1);
    if (digit(trail)) {
      if (i + 3 >= s.size() || !lead(byte(i + 2)) || !digit(byte(i + 3))) return std::nullopt;
      i += 4;
      continue;
    }
    if (trail < 0x40 || trail == 0x7F || trail == 0xFF) return std::nullopt;
    // A rare ideograph counts for less than a common character, yet for more than nothing: a
    // text of traditional characters outside GB2312 (訊號) is more plausible than the letters
    // of other scripts and bare combining marks its bytes make as UTF-8.
    if (IsCommonGb(c, trail)) {
      score += 2;
    } else if (IsIdeograph(CharAt(s, i).code_point)) {
      score += 1;
    }
    i += 2;
  }
  return score;
}

// UTF-16 by its byte-order mark, or by a zero in every other byte (text of ASCII and Latin-1
// written without a mark).
std::optional<TextEncoding> Utf16Layout(std::string_view bytes) {
  if (bytes.starts_with("\xFF\xFE")) return TextEncoding::kUtf16Le;
  if (bytes.starts_with("\xFE\xFF")) return TextEncoding::kUtf16Be;
  if (bytes.size() < 2 || bytes.size() % 2 != 0) return std::nullopt;
  auto zero_at = [bytes](std::size_t first) {
    for (std::size_t i = first; i < bytes.size(); i += 2) {
      if (bytes[i] != '\0') return false;
    }
    return true;
  };
  const bool zero_odd = zero_at(1);
  const bool zero_even = zero_at(0);
  if (zero_odd == zero_even) return std::nullopt;  // no zeros, or nothing but zeros
  return zero_odd ? TextEncoding::kUtf16Le : TextEncoding::kUtf16Be;
}

}  // namespace

const char* EncodingName(TextEncoding encoding) {
  switch (encoding) {
    case TextEncoding::kAscii:
      return "ASCII";
    case TextEncoding::kUtf8:
      return "UTF-8";
    case TextEncoding::kGbk:
      return "GBK";
    case TextEncoding::kUtf16Le:
      return "UTF-16LE";
    case TextEncoding::kUtf16Be:
      return "UTF-16BE";
    case TextEncoding::kBig5:
      return "BIG5";
  }
  return "?";
}

TextEncoding GuessTextEncoding(std::string_view bytes) {
  if (const std::optional<TextEncoding> utf16 = Utf16Layout(bytes)) return *utf16;
  constexpr std::string_view kBom = "\xEF\xBB\xBF";
  if (bytes.starts_with(kBom)) {
    // A mark before bytes that are not UTF-8 (an editor that added one to a GBK file) says
    // nothing about them.
    bytes.remove_prefix(kBom.size());
    if (IsValidUtf8(bytes)) return TextEncoding::kUtf8;
  }
  if (std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<Byte>(c) < 0x80; })) {
    return TextEncoding::kAscii;
  }
  if (!IsValidUtf8(bytes)) return TextEncoding::kGbk;
  const std::optional<std::size_t> gb = OrdinaryGbBytes(bytes);
  if (!gb) return TextEncoding::kUtf8;
  return OrdinaryUtf8Bytes(bytes) >= *gb ? TextEncoding::kUtf8 : TextEncoding::kGbk;
}

}  // namespace vev::text
