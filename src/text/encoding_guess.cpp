#include "text/encoding_guess.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "text/big5_table.h"
#include "text/character_costs.h"
#include "text/gb_codec.h"

namespace vev::text {
namespace {

using Byte = unsigned char;

// What a reading starts behind, in bits: most files are UTF-8, most others GBK.
constexpr std::uint64_t kLeadUtf8 = 0;
constexpr std::uint64_t kLeadGbk = 1;
constexpr std::uint64_t kLeadOthers = 3;
// A rival this close to the best reading leaves the guess in doubt.
constexpr std::uint64_t kDoubtBits = 8;
// Only the start of a long file is weighed; the rest is only checked to be readable.
constexpr std::size_t kWeighedBytes = std::size_t{1} << 20;

bool HasNul(std::string_view bytes) {
  return std::memchr(bytes.data(), '\0', bytes.size()) != nullptr;
}

// Each reading of a part of a file: whether the encoding reads the part whole, and, given a
// TextCost, the characters it reads added to it. A file is read whole when its weighed part and
// the rest are.

bool ReadAscii(std::string_view part, TextCost* cost) {
  if (cost) {
    for (const char c : part) cost->Add(static_cast<Byte>(c));
  }
  return true;
}

bool ReadUtf8(std::string_view part, TextCost* cost) {
  if (HasNul(part) || !IsValidUtf8(part)) return false;
  if (!cost) return true;
  for (std::size_t i = 0; i < part.size();) {
    const auto c = static_cast<Byte>(part[i]);
    const std::size_t length = c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
    char32_t cp = length == 1 ? c : c & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k) cp = cp << 6 | (static_cast<Byte>(part[i + k]) & 0x3F);
    cost->Add(cp);
    i += length;
  }
  return true;
}

// Code page 936's lone 0x80 reads as the euro sign.
bool ReadGb(std::string_view part, TextCost* cost) {
  if (HasNul(part) || FirstUndecodableGb(part) != std::string_view::npos) return false;
  if (!cost) return true;
  for (std::size_t i = 0; i < part.size();) {
    if (static_cast<Byte>(part[i]) == 0x80) {
      cost->Add(U'€');
      ++i;
      continue;
    }
    const GbChar c = CharAt(part, i);
    cost->Add(c.code_point);
    i += c.length;
  }
  return true;
}

bool ReadBig5(std::string_view part, TextCost* cost) {
  if (HasNul(part)) return false;
  for (std::size_t i = 0; i < part.size();) {
    const Big5Char c = Big5CharAt(part, i);
    if (c.length == 0) return false;
    if (cost) cost->Add(c.code_point);
    i += c.length;
  }
  return true;
}

char16_t Unit(std::string_view bytes, std::size_t i, bool little) {
  const auto a = static_cast<Byte>(bytes[2 * i]);
  const auto b = static_cast<Byte>(bytes[2 * i + 1]);
  return static_cast<char16_t>(little ? b << 8 | a : a << 8 | b);
}

bool ReadUtf16(std::string_view part, TextCost* cost, bool little) {
  if (part.size() % 2 != 0) return false;
  const std::size_t units = part.size() / 2;
  for (std::size_t i = 0; i < units; ++i) {
    const char16_t u = Unit(part, i, little);
    char32_t cp = u;
    if (u == 0 || (u >= 0xDC00 && u <= 0xDFFF)) return false;
    if (u >= 0xD800 && u <= 0xDBFF) {
      const char16_t next = i + 1 < units ? Unit(part, i + 1, little) : 0;
      if (next < 0xDC00 || next > 0xDFFF) return false;
      cp = 0x10000 + (static_cast<char32_t>(u - 0xD800) << 10) + (next - 0xDC00);
      ++i;
    }
    if (cost) cost->Add(cp);
  }
  return true;
}
bool ReadUtf16Le(std::string_view part, TextCost* cost) {
  return ReadUtf16(part, cost, true);
}
bool ReadUtf16Be(std::string_view part, TextCost* cost) {
  return ReadUtf16(part, cost, false);
}

// How much of a file is weighed. For a byte encoding the part ends after a line feed, which is
// never inside a character of UTF-8, GB18030 or BIG5; for UTF-16 after a unit that is no high
// surrogate.
std::size_t WeighedBytes(std::string_view bytes, TextEncoding encoding) {
  if (bytes.size() <= kWeighedBytes) return bytes.size();
  if (encoding != TextEncoding::kUtf16Le && encoding != TextEncoding::kUtf16Be) {
    const std::size_t lf = bytes.find('\n', kWeighedBytes);
    return lf == std::string_view::npos ? bytes.size() : lf + 1;
  }
  const char16_t last = Unit(bytes, kWeighedBytes / 2 - 1, encoding == TextEncoding::kUtf16Le);
  return last >= 0xD800 && last <= 0xDBFF ? kWeighedBytes + 2 : kWeighedBytes;
}

// Bytes below 0x80 may be UTF-16 when there is an even number of them and not a single NUL
// byte among them, which no text of either kind makes (but a text of one ASCII character).
bool MayBeUtf16(std::string_view bytes) {
  if (bytes.size() < 2 || bytes.size() % 2 != 0) return false;
  std::size_t nuls[2] = {0, 0};
  for (std::size_t i = 0; i < bytes.size(); ++i) nuls[i % 2] += bytes[i] == '\0';
  const std::size_t units = bytes.size() / 2;
  const bool zero_padded = (nuls[0] == units) != (nuls[1] == units);
  return zero_padded || nuls[0] + nuls[1] != 1;
}

using Reader = bool (*)(std::string_view part, TextCost* cost);

struct Reading {
  TextEncoding encoding;
  Reader read;
  std::optional<std::uint64_t> bits;  // of the weighed part; nothing when it does not read it
};

// The readings weighed: of bytes all below 0x80, as ASCII or UTF-16; of others, as UTF-8, GBK,
// BIG5 and, unless a UTF-8 mark rules it out, UTF-16. The least surprising reading of the
// weighed part that also reads the rest wins; only readings that may win or rival it are
// checked on the rest.
EncodingGuess Weigh(std::string_view bytes, bool ascii, bool utf16_too) {
  std::vector<Reading> readings;
  if (ascii) {
    readings.push_back({TextEncoding::kAscii, ReadAscii, std::nullopt});
  } else {
    readings.push_back({TextEncoding::kUtf8, ReadUtf8, std::nullopt});
    readings.push_back({TextEncoding::kGbk, ReadGb, std::nullopt});
    readings.push_back({TextEncoding::kBig5, ReadBig5, std::nullopt});
  }
  if (utf16_too) {
    readings.push_back({TextEncoding::kUtf16Le, ReadUtf16Le, std::nullopt});
    readings.push_back({TextEncoding::kUtf16Be, ReadUtf16Be, std::nullopt});
  }
  for (Reading& r : readings) {
    const std::size_t weighed = WeighedBytes(bytes, r.encoding);
    TextCost cost;
    if (!r.read(bytes.substr(0, weighed), &cost)) continue;
    const std::uint64_t bits = cost.Bits();
    const bool utf16 = r.encoding == TextEncoding::kUtf16Le || r.encoding == TextEncoding::kUtf16Be;
    // Without a byte-order mark, a UTF-16 reading that says less than random bytes would is no
    // text.
    if (utf16 && bits > 8 * weighed) continue;
    const bool first = r.encoding == TextEncoding::kUtf8 || r.encoding == TextEncoding::kAscii;
    r.bits = bits + (first ? kLeadUtf8 : r.encoding == TextEncoding::kGbk ? kLeadGbk : kLeadOthers);
  }
  // Readings that fail sort last; among equals the one listed first wins.
  std::stable_sort(readings.begin(), readings.end(), [](const Reading& a, const Reading& b) {
    if (!a.bits || !b.bits) return a.bits.has_value() && !b.bits.has_value();
    return *a.bits < *b.bits;
  });
  std::optional<EncodingGuess> guess;
  std::uint64_t best = 0;
  for (const Reading& r : readings) {
    if (!r.bits || (guess && *r.bits >= best + kDoubtBits)) break;
    if (!r.read(bytes.substr(WeighedBytes(bytes, r.encoding)), nullptr)) continue;
    if (guess) {
      guess->rival = r.encoding;
      break;
    }
    guess = EncodingGuess{r.encoding, std::nullopt};
    best = *r.bits;
  }
  return guess.value_or(EncodingGuess{TextEncoding::kGbk, std::nullopt});  // refused as GBK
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

EncodingGuess WeighTextEncodings(std::string_view bytes) {
  if (bytes.starts_with("\xFF\xFE")) return {TextEncoding::kUtf16Le, std::nullopt};
  if (bytes.starts_with("\xFE\xFF")) return {TextEncoding::kUtf16Be, std::nullopt};
  constexpr std::string_view kBom = "\xEF\xBB\xBF";
  const bool marked = bytes.starts_with(kBom);
  if (marked) {
    // A mark before bytes that are not UTF-8 (an editor that added one to a GBK file) says
    // nothing about them, but that the file is no UTF-16.
    bytes.remove_prefix(kBom.size());
    if (IsValidUtf8(bytes)) return {TextEncoding::kUtf8, std::nullopt};
  }
  const bool ascii =
      std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<Byte>(c) < 0x80; });
  if (ascii) {
    // Controls and NUL bytes are no ASCII text, but may be UTF-16 of Chinese characters whose
    // bytes are all below 0x80.
    const bool plain = std::none_of(bytes.begin(), bytes.end(), [](char c) {
      return c == '\0' || (c < 0x20 && std::strchr("\t\n\v\f\r\x1B", c) == nullptr);
    });
    if (plain || !MayBeUtf16(bytes)) return {TextEncoding::kAscii, std::nullopt};
  }
  const EncodingGuess guess = Weigh(bytes, ascii, !marked);
  // Bytes that nothing reads whole are refused as GBK, or as ASCII for their NUL bytes.
  if (ascii && guess.encoding == TextEncoding::kGbk) return {TextEncoding::kAscii, std::nullopt};
  return guess;
}

TextEncoding GuessTextEncoding(std::string_view bytes) {
  return WeighTextEncodings(bytes).encoding;
}

}  // namespace vev::text
