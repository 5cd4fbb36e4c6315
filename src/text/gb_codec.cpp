#include "text/gb_codec.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>

#include "text/gb18030_tables.h"

namespace vev::text {
namespace {

using gb18030::kNone;
using gb18030::Packed;

// Bytes that do not decode become U+10FF00 + byte (plane 16 private use); encoding reverses it.
constexpr char32_t kEscapeBase = 0x10FF00;
constexpr char32_t kMaxCodePoint = 0x10FFFF;
constexpr int kSupplementaryLead = 0x90;

bool IsEscaped(char32_t cp) {
  return cp >= kEscapeBase && cp <= kMaxCodePoint;
}
bool IsLead(unsigned char b) {
  return b >= 0x81 && b <= 0xFE;
}
bool IsDigit(unsigned char b) {
  return b >= 0x30 && b <= 0x39;
}
bool IsTwoByteTrail(unsigned char b) {
  return b >= 0x40 && b <= 0xFE && b != 0x7F;
}

int FourIndex(const unsigned char* p) {
  return (((p[0] - 0x81) * 10 + (p[1] - 0x30)) * 126 + (p[2] - 0x81)) * 10 + (p[3] - 0x30);
}

// The tables written at build time (gb18030_tables.h), read in place.
class Tables {
 public:
  char32_t DecodeTwo(unsigned char lead, unsigned char trail) const {
    return gb18030::kTwoByte[(lead - 0x81) * gb18030::kTrailCount + (trail - 0x40)];
  }

  char32_t DecodeFour(const unsigned char* p) const {
    const int index = FourIndex(p);
    if (index < static_cast<int>(gb18030::kFourBmpCount)) return gb18030::kFourBmp[index];
    const int linear = index - (kSupplementaryLead - 0x81) * gb18030::kFourPerLead;
    if (linear < 0) return kNone;
    const char32_t cp = 0x10000 + static_cast<char32_t>(linear);
    if (cp > kMaxCodePoint || IsEscaped(cp) || FindSupplementary(cp) != nullptr) return kNone;
    return cp;
  }

  // Zero when GB18030 has no sequence for `cp` that decodes back to it.
  Packed Encode(char32_t cp) const {
    return cp < 0x10000 ? gb18030::kBmpEncode[cp] : EncodeSupplementary(cp);
  }

 private:
  static const gb18030::SupplementaryEntry* FindSupplementary(char32_t cp) {
    const auto* end = gb18030::kSupplementary + gb18030::kSupplementaryCount;
    const auto* it = std::lower_bound(
        gb18030::kSupplementary, end, cp,
        [](const gb18030::SupplementaryEntry& e, char32_t value) { return e.cp < value; });
    return it != end && it->cp == cp ? it : nullptr;
  }

  // Kept out of line so that the common two-byte path stays small enough to inline.
  [[gnu::noinline]] static Packed EncodeSupplementary(char32_t cp) {
    if (const auto* entry = FindSupplementary(cp)) return entry->packed;
    return gb18030::PackFour(static_cast<int>(cp - 0x10000) +
                             (kSupplementaryLead - 0x81) * gb18030::kFourPerLead);
  }
};

const Tables& GetTables() {
  static const Tables tables;
  return tables;
}

// Appends to a string through a raw pointer and grows it rarely; each step needs at most four
// bytes. The string is cut to what was written when the writer goes.
class Writer {
 public:
  Writer(std::string& out, std::size_t expected) : out_(out), used_(out.size()) {
    out_.resize(used_ + expected + 16);
  }
  ~Writer() { out_.resize(used_); }
  Writer(const Writer&) = delete;
  Writer& operator=(const Writer&) = delete;

  char* Room(std::size_t n) {
    if (out_.size() - used_ < n) out_.resize(out_.size() * 2 + n);
    return out_.data() + used_;
  }
  void Advance(std::size_t n) { used_ += n; }
  void Append(const char* data, std::size_t n) {
    std::memcpy(Room(n), data, n);
    used_ += n;
  }

 private:
  std::string& out_;
  std::size_t used_;
};

void PutUtf8(Writer& w, char32_t cp) {
  char* p = w.Room(4);
  if (cp < 0x80) {
    p[0] = static_cast<char>(cp);
    w.Advance(1);
  } else if (cp < 0x800) {
    p[0] = static_cast<char>(0xC0 | cp >> 6);
    p[1] = static_cast<char>(0x80 | (cp & 0x3F));
    w.Advance(2);
  } else if (cp < 0x10000) {
    p[0] = static_cast<char>(0xE0 | cp >> 12);
    p[1] = static_cast<char>(0x80 | (cp >> 6 & 0x3F));
    p[2] = static_cast<char>(0x80 | (cp & 0x3F));
    w.Advance(3);
  } else {
    p[0] = static_cast<char>(0xF0 | cp >> 18);
    p[1] = static_cast<char>(0x80 | (cp >> 12 & 0x3F));
    p[2] = static_cast<char>(0x80 | (cp >> 6 & 0x3F));
    p[3] = static_cast<char>(0x80 | (cp & 0x3F));
    w.Advance(4);
  }
}

// The bytes one code point encodes to, packed big-endian, and how many there are. Every encoder
// and length count goes through here, so they cannot disagree.
struct Encoded {
  Packed packed;
  std::size_t length;
};

Encoded EncodeCodePoint(const Tables& tables, char32_t cp) {
  if (cp < 0x80) return {cp, 1};
  if (IsEscaped(cp)) return {cp - kEscapeBase, 1};
  const Packed packed = tables.Encode(cp);
  if (packed == 0) return {'?', 1};
  return {packed, packed < 0x10000 ? std::size_t{2} : std::size_t{4}};
}

void PutEncoded(Writer& w, Encoded e) {
  char* p = w.Room(4);
  switch (e.length) {
    case 1:
      p[0] = static_cast<char>(e.packed);
      break;
    case 2:
      p[0] = static_cast<char>(e.packed >> 8);
      p[1] = static_cast<char>(e.packed);
      break;
    default:
      p[0] = static_cast<char>(e.packed >> 24);
      p[1] = static_cast<char>(e.packed >> 16);
      p[2] = static_cast<char>(e.packed >> 8);
      p[3] = static_cast<char>(e.packed);
  }
  w.Advance(e.length);
}

std::size_t AsciiRun(const unsigned char* p, std::size_t n) {
  std::size_t i = 0;
  while (i < n && p[i] < 0x80) ++i;
  return i;
}

// Length of the well-formed UTF-8 sequence at `p` and its code point; 0 when it is not one.
// Inlined: the loops over whole texts call it for every character.
[[gnu::always_inline]] inline std::size_t ReadUtf8(const unsigned char* p, std::size_t n,
                                                   char32_t& cp) {
  const unsigned char b = p[0];
  std::size_t len;
  char32_t min;
  if (b < 0x80) {
    cp = b;
    return 1;
  } else if (b >= 0xC2 && b <= 0xDF) {
    len = 2, cp = b & 0x1F, min = 0x80;
  } else if (b >= 0xE0 && b <= 0xEF) {
    len = 3, cp = b & 0x0F, min = 0x800;
  } else if (b >= 0xF0 && b <= 0xF4) {
    len = 4, cp = b & 0x07, min = 0x10000;
  } else {
    return 0;
  }
  if (n < len) return 0;
  for (std::size_t i = 1; i < len; ++i) {
    if ((p[i] & 0xC0) != 0x80) return 0;
    cp = cp << 6 | (p[i] & 0x3F);
  }
  if (cp < min || cp > kMaxCodePoint || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return len;
}

constexpr bool IsHighSurrogate(char16_t u) {
  return u >= 0xD800 && u <= 0xDBFF;
}
constexpr bool IsLowSurrogate(char16_t u) {
  return u >= 0xDC00 && u <= 0xDFFF;
}

// The code point at `p` and the units it takes. A lone surrogate reads as '?', as a conversion
// of the text to UTF-8 makes it.
char32_t ReadUtf16(const char16_t* p, std::size_t n, std::size_t& units) {
  units = 1;
  if (p[0] < 0xD800 || p[0] > 0xDFFF) return p[0];
  if (!IsHighSurrogate(p[0]) || n < 2 || !IsLowSurrogate(p[1])) return '?';
  units = 2;
  return 0x10000 + (static_cast<char32_t>(p[0] - 0xD800) << 10) + (p[1] - 0xDC00);
}

// The character at `p`, whose first byte is not ASCII.
GbChar DecodeNonAscii(const Tables& tables, const unsigned char* p, std::size_t n) {
  char32_t cp = kNone;
  std::size_t len = 1;
  if (IsLead(p[0]) && n > 1) {
    if (IsTwoByteTrail(p[1])) {
      cp = tables.DecodeTwo(p[0], p[1]);
      len = 2;
    } else if (IsDigit(p[1]) && n > 3 && IsLead(p[2]) && IsDigit(p[3])) {
      cp = tables.DecodeFour(p);
      len = 4;
    }
  }
  if (cp == kNone) return {kEscapeBase + p[0], 1};
  return {cp, len};
}

void AppendUtf8FromBytes(std::string_view bytes, std::string& out) {
  const Tables& tables = GetTables();
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t n = bytes.size();
  Writer w(out, n + n / 2);
  std::size_t i = 0;
  while (i < n) {
    const std::size_t run = AsciiRun(p + i, n - i);
    if (run > 0) {
      w.Append(bytes.data() + i, run);
      i += run;
      continue;
    }
    const GbChar c = DecodeNonAscii(tables, p + i, n - i);
    PutUtf8(w, c.code_point);
    i += c.length;
  }
}

void AppendBytesFromUtf8(std::string_view utf8, std::string& out) {
  const Tables& tables = GetTables();
  const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
  const std::size_t n = utf8.size();
  Writer w(out, n);
  std::size_t i = 0;
  while (i < n) {
    const std::size_t run = AsciiRun(p + i, n - i);
    if (run > 0) {
      w.Append(utf8.data() + i, run);
      i += run;
      continue;
    }
    char32_t cp = 0;
    const std::size_t len = ReadUtf8(p + i, n - i, cp);
    if (len == 0) {
      w.Append("?", 1);
      ++i;
      continue;
    }
    PutEncoded(w, EncodeCodePoint(tables, cp));
    i += len;
  }
}

}  // namespace

std::string Utf8FromBytes(std::string_view bytes) {
  std::string out;
  AppendUtf8FromBytes(bytes, out);
  return out;
}

std::string BytesFromUtf8(std::string_view utf8) {
  std::string out;
  AppendBytesFromUtf8(utf8, out);
  return out;
}

void AppendBytesFromUtf16(std::u16string_view utf16, std::string& out) {
  const Tables& tables = GetTables();
  const char16_t* p = utf16.data();
  const std::size_t n = utf16.size();
  // Chinese text takes two bytes a unit; anything longer grows the buffer.
  Writer w(out, 2 * n);
  std::size_t i = 0;
  while (i < n) {
    if (p[i] < 0x80) {
      *w.Room(1) = static_cast<char>(p[i++]);
      w.Advance(1);
      continue;
    }
    std::size_t units = 1;
    PutEncoded(w, EncodeCodePoint(tables, ReadUtf16(p + i, n - i, units)));
    i += units;
  }
}

std::string BytesFromUtf16(std::u16string_view utf16) {
  std::string out;
  AppendBytesFromUtf16(utf16, out);
  return out;
}

std::size_t EncodedLength(std::u16string_view utf16) {
  return PrefixCoveringBytes(utf16, std::numeric_limits<std::size_t>::max()).bytes;
}

Utf16Prefix PrefixCoveringBytes(std::u16string_view utf16, std::size_t bytes) {
  const Tables& tables = GetTables();
  const char16_t* p = utf16.data();
  const std::size_t n = utf16.size();
  Utf16Prefix prefix;
  while (prefix.units < n && prefix.bytes < bytes) {
    const char16_t u = p[prefix.units];
    if (u < 0x80) {
      ++prefix.units;
      ++prefix.bytes;
      continue;
    }
    std::size_t units = 1;
    const char32_t cp = ReadUtf16(p + prefix.units, n - prefix.units, units);
    prefix.units += units;
    prefix.bytes += EncodeCodePoint(tables, cp).length;
  }
  return prefix;
}

GbChar CharAt(std::string_view bytes, std::size_t pos) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data()) + pos;
  if (p[0] < 0x80) return {p[0], 1};
  return DecodeNonAscii(GetTables(), p, bytes.size() - pos);
}

bool IsValidUtf8(std::string_view s) {
  return FirstInvalidUtf8(s) == std::string_view::npos;
}

std::size_t FirstInvalidUtf8(std::string_view s) {
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  std::size_t i = 0;
  while (i < s.size()) {
    i += AsciiRun(p + i, s.size() - i);
    if (i == s.size()) break;
    char32_t cp = 0;
    const std::size_t len = ReadUtf8(p + i, s.size() - i, cp);
    if (len == 0) return i;
    i += len;
  }
  return std::string_view::npos;
}

std::size_t FirstUndecodableGb(std::string_view bytes) {
  const Tables& tables = GetTables();
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t n = bytes.size();
  std::size_t i = 0;
  while (i < n) {
    i += AsciiRun(p + i, n - i);
    if (i == n) break;
    if (p[i] == 0x80) {
      ++i;
      continue;
    }
    const GbChar c = DecodeNonAscii(tables, p + i, n - i);
    if (IsEscaped(c.code_point)) return i;
    i += c.length;
  }
  return std::string_view::npos;
}

// Each character encodes to a sequence that decodes back to it alone: a two-byte one ends in a
// byte that is no digit, so it never reads as the start of a four-byte one.
bool RoundTripsThroughBytes(std::string_view utf8) {
  const Tables& tables = GetTables();
  const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
  const std::size_t n = utf8.size();
  std::size_t i = 0;
  while (i < n) {
    i += AsciiRun(p + i, n - i);
    if (i == n) break;
    char32_t cp = 0;
    const std::size_t len = ReadUtf8(p + i, n - i, cp);
    if (len == 0 || IsEscaped(cp) || tables.Encode(cp) == 0) return false;
    i += len;
  }
  return true;
}

}  // namespace vev::text
