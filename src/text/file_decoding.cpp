#include "text/file_decoding.h"

#include <iconv.h>

#include <cerrno>
#include <cstring>
#include <optional>

#include "text/gb_codec.h"

namespace vev::text {
namespace {

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

DecodedFile Problem(TextEncoding encoding, DecodeProblem problem) {
  return {std::string(), encoding, problem};
}

DecodedFile FromUtf16(std::string_view bytes, TextEncoding encoding) {
  if (bytes.size() % 2 != 0) return Problem(encoding, DecodeProblem::kInvalid);
  const bool little = encoding == TextEncoding::kUtf16Le;
  std::u16string units(bytes.size() / 2, u'\0');
  for (std::size_t i = 0; i < units.size(); ++i) {
    const auto a = static_cast<unsigned char>(bytes[2 * i]);
    const auto b = static_cast<unsigned char>(bytes[2 * i + 1]);
    units[i] = static_cast<char16_t>(little ? b << 8 | a : a << 8 | b);
  }
  std::u16string_view view = units;
  if (view.starts_with(u'\uFEFF')) view.remove_prefix(1);
  for (std::size_t i = 0; i < view.size(); ++i) {
    const char16_t u = view[i];
    if (u == 0) return Problem(encoding, DecodeProblem::kNulByte);
    if (u >= 0xDC00 && u <= 0xDFFF) return Problem(encoding, DecodeProblem::kInvalid);
    if (u >= 0xD800 && u <= 0xDBFF) {
      if (i + 1 == view.size() || view[i + 1] < 0xDC00 || view[i + 1] > 0xDFFF) {
        return Problem(encoding, DecodeProblem::kInvalid);
      }
      ++i;
    }
  }
  return {BytesFromUtf16(view), encoding, DecodeProblem::kNone};
}

// BIG5 (code page 950) to UTF-8; nothing when a byte sequence is not one of its characters.
std::optional<std::string> Big5ToUtf8(std::string_view big5) {
  const iconv_t cd = iconv_open("UTF-8", "CP950");
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  std::string out(big5.size() * 2 + 16, '\0');
  char* in = const_cast<char*>(big5.data());
  std::size_t in_left = big5.size();
  std::size_t used = 0;
  bool ok = true;
  while (in_left > 0) {
    char* out_ptr = out.data() + used;
    std::size_t out_left = out.size() - used;
    const std::size_t rc = iconv(cd, &in, &in_left, &out_ptr, &out_left);
    used = out.size() - out_left;
    if (rc != static_cast<std::size_t>(-1)) break;
    if (errno != E2BIG) {
      ok = false;
      break;
    }
    out.resize(out.size() * 2);
  }
  iconv_close(cd);
  if (!ok) return std::nullopt;
  out.resize(used);
  return out;
}

}  // namespace

DecodedFile DecodeTextFile(std::string_view bytes, EncodingChoice choice) {
  TextEncoding encoding = GuessTextEncoding(bytes);
  // Every encoding chosen reads ASCII alike.
  if (encoding != TextEncoding::kAscii) {
    if (choice == EncodingChoice::kUtf8) encoding = TextEncoding::kUtf8;
    if (choice == EncodingChoice::kGbk) encoding = TextEncoding::kGbk;
    if (choice == EncodingChoice::kBig5) encoding = TextEncoding::kBig5;
  }
  if (encoding == TextEncoding::kUtf16Le || encoding == TextEncoding::kUtf16Be) {
    return FromUtf16(bytes, encoding);
  }
  if (std::memchr(bytes.data(), '\0', bytes.size()) != nullptr) {
    return Problem(encoding, DecodeProblem::kNulByte);
  }
  // The mark is no part of the text whatever the encoding: GBK and BIG5 files get one from
  // editors that add it to everything.
  if (bytes.starts_with(kUtf8Bom)) bytes.remove_prefix(kUtf8Bom.size());
  switch (encoding) {
    case TextEncoding::kUtf8:
      if (!IsValidUtf8(bytes)) return Problem(encoding, DecodeProblem::kInvalid);
      return {BytesFromUtf8(bytes), encoding, DecodeProblem::kNone};
    case TextEncoding::kBig5: {
      const std::optional<std::string> utf8 = Big5ToUtf8(bytes);
      if (!utf8) return Problem(encoding, DecodeProblem::kInvalid);
      return {BytesFromUtf8(*utf8), encoding, DecodeProblem::kNone};
    }
    default:
      return {std::string(bytes), encoding, DecodeProblem::kNone};
  }
}

}  // namespace vev::text
