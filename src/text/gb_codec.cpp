#include "text/gb_codec.h"

#include <iconv.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <unordered_map>
#include <vector>

namespace vev::text {
namespace {

// Bytes that do not decode become U+10FF00 + byte (plane 16 private use); encoding reverses it.
constexpr char32_t kEscapeBase = 0x10FF00;
constexpr char32_t kNone = 0xFFFFFFFF;
constexpr char32_t kMaxCodePoint = 0x10FFFF;

constexpr int kTrailCount = 0xFE - 0x40 + 1;    // second byte of a two-byte sequence, 0x7F unused
constexpr int kFourPerLead = 10 * 126 * 10;     // four-byte sequences that share one lead byte
constexpr int kFourBmpLeads = 0x84 - 0x81 + 1;  // leads of the BMP part, the rest is linear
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

// GB18030 byte sequences packed big-endian into one number: two-byte ones are below 0x10000.
using Packed = std::uint32_t;

Packed PackFour(int index) {
  const Packed d = 0x30 + index % 10;
  index /= 10;
  const Packed c = 0x81 + index % 126;
  index /= 126;
  const Packed b = 0x30 + index % 10;
  const Packed a = 0x81 + index / 10;
  return a << 24 | b << 16 | c << 8 | d;
}

// The mapping as glibc's GB18030 converter sees it, kept only where decoding and encoding agree:
// glibc reads some four-byte sequences as characters it encodes with two bytes, and those
// sequences must be escaped to stay lossless.
class Tables {
 public:
  Tables() : two_(126 * kTrailCount, kNone), four_bmp_(kFourBmpLeads * kFourPerLead, kNone) {
    const iconv_t decoder = iconv_open("UTF-32LE", "GB18030");
    const iconv_t encoder = iconv_open("GB18030", "UTF-32LE");
    if (decoder != reinterpret_cast<iconv_t>(-1) && encoder != reinterpret_cast<iconv_t>(-1)) {
      Fill(decoder, encoder);
    }
    if (decoder != reinterpret_cast<iconv_t>(-1)) iconv_close(decoder);
    if (encoder != reinterpret_cast<iconv_t>(-1)) iconv_close(encoder);
  }

  char32_t DecodeTwo(unsigned char lead, unsigned char trail) const {
    return two_[(lead - 0x81) * kTrailCount + (trail - 0x40)];
  }

  char32_t DecodeFour(const unsigned char* p) const {
    const int index = FourIndex(p);
    if (index < static_cast<int>(four_bmp_.size())) return four_bmp_[index];
    const int linear = index - (kSupplementaryLead - 0x81) * kFourPerLead;
    if (linear < 0) return kNone;
    const char32_t cp = 0x10000 + static_cast<char32_t>(linear);
    if (cp > kMaxCodePoint || IsEscaped(cp) || supplementary_.contains(cp)) return kNone;
    return cp;
  }

  // Zero when GB18030 has no sequence for `cp` that decodes back to it.
  Packed Encode(char32_t cp) const { return cp < 0x10000 ? bmp_[cp] : EncodeSupplementary(cp); }

 private:
  // Kept out of line so that the common two-byte path stays small enough to inline.
  [[gnu::noinline]] Packed EncodeSupplementary(char32_t cp) const {
    if (const auto it = supplementary_.find(cp); it != supplementary_.end()) return it->second;
    return PackFour(static_cast<int>(cp - 0x10000) + (kSupplementaryLead - 0x81) * kFourPerLead);
  }

  void Fill(iconv_t decoder, iconv_t encoder) {
    for (int lead = 0x81; lead <= 0xFE; ++lead) {
      for (int trail = 0x40; trail <= 0xFE; ++trail) {
        if (trail == 0x7F) continue;
        const unsigned char seq[2] = {static_cast<unsigned char>(lead),
                                      static_cast<unsigned char>(trail)};
        two_[(lead - 0x81) * kTrailCount + (trail - 0x40)] = Admit(decoder, encoder, seq, 2);
      }
    }
    for (int index = 0; index < static_cast<int>(four_bmp_.size()); ++index) {
      const Packed packed = PackFour(index);
      const unsigned char seq[4] = {
          static_cast<unsigned char>(packed >> 24), static_cast<unsigned char>(packed >> 16),
          static_cast<unsigned char>(packed >> 8), static_cast<unsigned char>(packed)};
      four_bmp_[index] = Admit(decoder, encoder, seq, 4);
    }
  }

  // The code point of one sequence when it survives decoding and encoding unchanged.
  char32_t Admit(iconv_t decoder, iconv_t encoder, const unsigned char* seq, std::size_t len) {
    const char32_t cp = Convert1(decoder, seq, len);
    if (cp == kNone || IsEscaped(cp) || cp < 0x80) return kNone;
    unsigned char back[8];
    const std::size_t back_len = ConvertBack(encoder, cp, back);
    if (back_len != len || std::memcmp(back, seq, len) != 0) return kNone;
    Packed packed = 0;
    for (std::size_t i = 0; i < len; ++i) packed = packed << 8 | seq[i];
    if (cp < 0x10000) {
      bmp_[cp] = packed;
    } else {
      supplementary_[cp] = packed;
    }
    return cp;
  }

  static char32_t Convert1(iconv_t decoder, const unsigned char* seq, std::size_t len) {
    iconv(decoder, nullptr, nullptr, nullptr, nullptr);
    char* in = reinterpret_cast<char*>(const_cast<unsigned char*>(seq));
    std::size_t in_left = len;
    char32_t out[2];
    char* out_ptr = reinterpret_cast<char*>(out);
    std::size_t out_left = sizeof(out);
    if (iconv(decoder, &in, &in_left, &out_ptr, &out_left) == static_cast<std::size_t>(-1) ||
        in_left != 0 || out_left != sizeof(out) - sizeof(char32_t)) {
      return kNone;
    }
    return out[0];
  }

  static std::size_t ConvertBack(iconv_t encoder, char32_t cp, unsigned char* back) {
    iconv(encoder, nullptr, nullptr, nullptr, nullptr);
    char* in = reinterpret_cast<char*>(&cp);
    std::size_t in_left = sizeof(cp);
    char* out_ptr = reinterpret_cast<char*>(back);
    std::size_t out_left = 8;
    if (iconv(encoder, &in, &in_left, &out_ptr, &out_left) == static_cast<std::size_t>(-1)) {
      return 0;
    }
    return 8 - out_left;
  }

  std::vector<char32_t> two_;
  std::vector<char32_t> four_bmp_;
  std::vector<Packed> bmp_ = std::vector<Packed>(0x10000, 0);
  std::unordered_map<char32_t, Packed> supplementary_;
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
std::size_t ReadUtf8(const unsigned char* p, std::size_t n, char32_t& cp) {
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
    char32_t cp = kNone;
    std::size_t len = 1;
    if (IsLead(p[i]) && i + 1 < n) {
      if (IsTwoByteTrail(p[i + 1])) {
        cp = tables.DecodeTwo(p[i], p[i + 1]);
        len = 2;
      } else if (IsDigit(p[i + 1]) && i + 3 < n && IsLead(p[i + 2]) && IsDigit(p[i + 3])) {
        cp = tables.DecodeFour(p + i);
        len = 4;
      }
    }
    if (cp == kNone) {
      cp = kEscapeBase + p[i];
      len = 1;
    }
    PutUtf8(w, cp);
    i += len;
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

bool IsValidUtf8(std::string_view s) {
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  std::size_t i = 0;
  while (i < s.size()) {
    char32_t cp = 0;
    const std::size_t len = ReadUtf8(p + i, s.size() - i, cp);
    if (len == 0) return false;
    i += len;
  }
  return true;
}

}  // namespace vev::text
