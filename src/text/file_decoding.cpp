/*
 * Turns the raw bytes of a text file into GB18030 bytes, or reports the first offset that can't be
 * converted. The encoding comes from the caller's choice or from weighing the bytes, and UTF-16
 * then branches off before the others because zero bytes are normal in it. The remaining encodings
 * share a NUL check and the removal of a UTF-8 mark, then go through their own check and
 * conversion. Checks come before text is handed out because the codec's encoders write '?' for
 * malformed input instead of failing.
 */
#include "text/file_decoding.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>

#include "text/gb_codec.h"

namespace vev::text {
namespace {

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";
// The same value FirstInvalidUtf8 and FirstUndecodableGb return when they find nothing, so their
// results can be stored and compared directly.
constexpr std::size_t kNowhere = std::string_view::npos;

DecodedFile Problem(TextEncoding encoding, DecodeProblem problem, std::size_t offset) {
  return {std::string(), encoding, problem, offset, std::nullopt};
}

DecodedFile FromUtf16(std::string_view bytes, TextEncoding encoding) {
  const bool little = encoding == TextEncoding::kUtf16Le;
  std::u16string units(bytes.size() / 2, u'\0');
  for (std::size_t i = 0; i < units.size(); ++i) {
    const auto a = static_cast<unsigned char>(bytes[2 * i]);
    const auto b = static_cast<unsigned char>(bytes[2 * i + 1]);
    // The bytes 2D 4E give 0x4E2D in little-endian order and 0x2D4E in big-endian.
    units[i] = static_cast<char16_t>(little ? b << 8 | a : a << 8 | b);
  }
  std::u16string_view view = units;
  const std::size_t mark = view.starts_with(u'\uFEFF') ? 1 : 0;
  view.remove_prefix(mark);
  // Turns an index into the view back into a file offset: with a mark dropped, unit 3 lies at byte
  // 2 * (3 + 1) = 8.
  auto at = [mark](std::size_t unit) { return 2 * (unit + mark); };
  for (std::size_t i = 0; i < view.size(); ++i) {
    const char16_t u = view[i];
    if (u == 0) return Problem(encoding, DecodeProblem::kNulByte, at(i));
    // A low surrogate met here has no partner, since the second half of a proper pair is skipped
    // below. BytesFromUtf16 would turn it into '?'.
    if (u >= 0xDC00 && u <= 0xDFFF) return Problem(encoding, DecodeProblem::kInvalid, at(i));
    if (u >= 0xD800 && u <= 0xDBFF) {
      if (i + 1 == view.size() || view[i + 1] < 0xDC00 || view[i + 1] > 0xDFFF) {
        return Problem(encoding, DecodeProblem::kInvalid, at(i));
      }
      ++i;
    }
  }
  // The odd last byte never made it into units. Testing it after the loop lets an earlier problem
  // be reported first; for five bytes the offset is 4.
  if (bytes.size() % 2 != 0) {
    return Problem(encoding, DecodeProblem::kInvalid, bytes.size() - 1);
  }
  return {BytesFromUtf16(view), encoding, DecodeProblem::kNone, 0, std::nullopt};
}

// BIG5 (code page 950) to UTF-8. `failure` learns where the first byte sequence lies that is not
// one of its characters, and the text is then incomplete.
std::string Big5ToUtf8(std::string_view big5, std::size_t& failure) {
  failure = kNowhere;
  const iconv_t cd = iconv_open("UTF-8", "CP950");
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    failure = 0;
    return {};
  }
  // Two BIG5 bytes become at most three in UTF-8, so this seldom has to grow.
  std::string out(big5.size() * 2 + 16, '\0');
  char* in = const_cast<char*>(big5.data());
  std::size_t in_left = big5.size();
  std::size_t used = 0;
  while (in_left > 0) {
    char* out_ptr = out.data() + used;
    std::size_t out_left = out.size() - used;
    const std::size_t rc = iconv(cd, &in, &in_left, &out_ptr, &out_left);
    used = out.size() - out_left;
    if (rc != static_cast<std::size_t>(-1)) break;
    // E2BIG only means the output is full: iconv has moved `in` past what it converted, so the
    // loop resumes there with a larger buffer. On other errors `in` stays at the start of the
    // offending sequence.
    if (errno != E2BIG) {
      failure = static_cast<std::size_t>(in - big5.data());
      break;
    }
    out.resize(out.size() * 2);
  }
  iconv_close(cd);
  out.resize(used);
  return out;
}

// GBK as book bytes: the same bytes, a lone 0x80 (code page 936's euro sign) made GB18030's €.
std::string GbkWithEuro(std::string_view gbk) {
  constexpr std::string_view kEuro = "\xA2\xE3";
  std::string out;
  out.reserve(gbk.size());
  for (std::size_t i = 0; i < gbk.size();) {
    const std::size_t lone = gbk.find('\x80', i);
    // Only a byte that begins a character is lone: 0x80 is also a trail byte.
    if (lone == kNowhere) {
      out.append(gbk.substr(i));
      break;
    }
    // Walks whole characters from i, a known boundary, until it reaches or passes the 0x80. In 81
    // 80 80 the first step lands on 2, past the 0x80 at 1, so that pair is copied; the next round
    // finds the 0x80 at 2 on a boundary and writes A2 E3.
    std::size_t next = i;
    while (next < lone) next += CharAt(gbk, next).length;
    if (next == lone) {
      out.append(gbk.substr(i, lone - i)).append(kEuro);
      i = lone + 1;
    } else {
      out.append(gbk.substr(i, next - i));
      i = next;
    }
  }
  return out;
}

// The encoding a choice names; nothing for kAuto.
std::optional<TextEncoding> Chosen(EncodingChoice choice) {
  switch (choice) {
    case EncodingChoice::kAuto:
      break;
    case EncodingChoice::kUtf8:
      return TextEncoding::kUtf8;
    case EncodingChoice::kGbk:
      return TextEncoding::kGbk;
    case EncodingChoice::kBig5:
      return TextEncoding::kBig5;
    case EncodingChoice::kUtf16Le:
      return TextEncoding::kUtf16Le;
    case EncodingChoice::kUtf16Be:
      return TextEncoding::kUtf16Be;
  }
  return std::nullopt;
}

}  // namespace

DecodedFile DecodeTextFile(std::string_view bytes, EncodingChoice choice) {
  EncodingGuess guess;
  if (const std::optional<TextEncoding> chosen = Chosen(choice)) {
    // Every encoding chosen but UTF-16 reads ASCII alike.
    const bool ascii = std::none_of(bytes.begin(), bytes.end(), [](char c) {
      // A NUL counts as not ASCII, so the problem reported for it names the chosen encoding.
      return c == '\0' || static_cast<unsigned char>(c) >= 0x80;
    });
    const bool utf16 = *chosen == TextEncoding::kUtf16Le || *chosen == TextEncoding::kUtf16Be;
    guess.encoding = ascii && !utf16 ? TextEncoding::kAscii : *chosen;
  } else {
    guess = WeighTextEncodings(bytes);
  }
  const TextEncoding encoding = guess.encoding;
  if (encoding == TextEncoding::kUtf16Le || encoding == TextEncoding::kUtf16Be) {
    return FromUtf16(bytes, encoding);
  }
  if (const void* nul = std::memchr(bytes.data(), '\0', bytes.size())) {
    return Problem(encoding, DecodeProblem::kNulByte,
                   static_cast<std::size_t>(static_cast<const char*>(nul) - bytes.data()));
  }
  // The mark is no part of the text whatever the encoding: GBK and BIG5 files get one from
  // editors that add it to everything.
  const std::size_t mark = bytes.starts_with(kUtf8Bom) ? kUtf8Bom.size() : 0;
  bytes.remove_prefix(mark);
  std::size_t failure = kNowhere;
  std::string text;
  switch (encoding) {
    case TextEncoding::kUtf8:
      failure = FirstInvalidUtf8(bytes);
      if (failure == kNowhere) text = BytesFromUtf8(bytes);
      break;
    case TextEncoding::kBig5:
      // After a failure this converts only the part read so far, which is then discarded below.
      text = BytesFromUtf8(Big5ToUtf8(bytes, failure));
      break;
    default:
      // ASCII comes here as well as GBK. The check lets a lone 0x80 through, leaving it for
      // GbkWithEuro to replace.
      failure = FirstUndecodableGb(bytes);
      if (failure == kNowhere) text = GbkWithEuro(bytes);
  }
  // Failures are counted from after the mark: in EF BB BF 41 FF read as UTF-8, failure is 1 and
  // the offset reported is 4.
  if (failure != kNowhere) return Problem(encoding, DecodeProblem::kInvalid, mark + failure);
  return {std::move(text), encoding, DecodeProblem::kNone, 0, guess.rival};
}

}  // namespace vev::text
