/*
 * Decodes small byte strings and compares the outcome with tables of expected results. Each case
 * hands its bytes and an encoding choice to DecodeTextFile; the first test checks problem,
 * encoding and text, the second checks at which byte a failure is reported. Input comes from
 * literals or from the two helpers, and expected text is in the form BytesFromUtf8 gives, so the
 * comparison is made on those bytes and not on UTF-8.
 */
#include "text/file_decoding.h"

#include <gtest/gtest.h>

#include <string>

#include "text/gb_codec.h"

namespace vev::text {
namespace {

// Serves both as GBK input and as expected output, which is how the table can demand that GBK text
// comes back byte for byte.
std::string Gb(const char* utf8) {
  return BytesFromUtf8(utf8);
}

// UTF-16 code units of an ASCII or BMP text as bytes, little- or big-endian.
std::string Utf16(std::u16string_view units, bool little) {
  std::string out;
  // Units are written one by one with no check of surrogate pairs, so a lone 0xD800 reaches the
  // bytes unchanged, as the cases of broken UTF-16 need.
  for (const char16_t u : units) {
    const char hi = static_cast<char>(u >> 8);
    const char lo = static_cast<char>(u & 0xFF);
    // U+4E2D becomes 2D 4E when little and 4E 2D otherwise.
    out += little ? std::string{lo, hi} : std::string{hi, lo};
  }
  return out;
}

struct Case {
  const char* name;
  std::string bytes;
  EncodingChoice choice;
  std::string text;  // expected book bytes when there is no problem
  // Compared for refused files too: GBK bytes read with kUtf8 chosen must still report kUtf8.
  TextEncoding encoding;
  DecodeProblem problem;
};

TEST(DecodeTextFile, KeepsEveryCharacterOrRefusesTheFile) {
  using enum DecodeProblem;
  // With kAuto the encoding is guessed from the bytes; the other choices name one, though pure
  // ASCII is reported as kAscii even when BIG5 was chosen.
  constexpr auto kAuto = EncodingChoice::kAuto;
  // Four characters of two bytes each, so appending a single 0xA4 leaves a lead byte without its
  // trail byte.
  const std::string big5_words = "\xC1\x63\xC5\xE9\xA4\xA4\xA4\xE5";  // 繁體中文
  // The place of a 0x80 decides its meaning. In 81 80 80 81 80 the first two bytes pair up, the
  // third stands alone and becomes the euro sign, and the last two pair again.
  const Case cases[] = {
      {"utf-8", "中文", kAuto, Gb("中文"), TextEncoding::kUtf8, kNone},
      {"utf-8 bom", "\xEF\xBB\xBF說明", kAuto, Gb("說明"), TextEncoding::kUtf8, kNone},
      {"gbk byte for byte", Gb("訊號"), kAuto, Gb("訊號"), TextEncoding::kGbk, kNone},
      {"utf-8 bom before gbk", "\xEF\xBB\xBF" + Gb("中文"), kAuto, Gb("中文"), TextEncoding::kGbk,
       kNone},
      {"utf-16le bom", Utf16(u"\uFEFF中文 ok\r\n", true), kAuto, Gb("中文 ok\r\n"),
       TextEncoding::kUtf16Le, kNone},
      {"utf-16be bom", Utf16(u"\uFEFF繁體𠀋", false), kAuto, Gb("繁體𠀋"), TextEncoding::kUtf16Be,
       kNone},
      {"utf-16le without bom", Utf16(u"Notes\r\n", true), kAuto, "Notes\r\n",
       TextEncoding::kUtf16Le, kNone},
      {"utf-16 lone surrogate", Utf16(u"\uFEFFa\xD800", true), kAuto, "", TextEncoding::kUtf16Le,
       kInvalid},
      {"utf-16 odd length", "\xFF\xFE\x41\x00\x42", kAuto, "", TextEncoding::kUtf16Le, kInvalid},
      {"utf-16 nul character", Utf16(std::u16string_view(u"\uFEFFa\0b", 4), true), kAuto, "",
       TextEncoding::kUtf16Le, kNulByte},
      {"nul in the middle", std::string("ab\0cd", 5), kAuto, "", TextEncoding::kAscii, kNulByte},
      {"nul first",
       std::string("\0"
                   "abc",
                   4),
       kAuto, "", TextEncoding::kAscii, kNulByte},
      {"nul in gbk", Gb("中文") + std::string(1, '\0'), EncodingChoice::kGbk, "",
       TextEncoding::kGbk, kNulByte},
      {"gbk chosen as utf-8", Gb("中文"), EncodingChoice::kUtf8, "", TextEncoding::kUtf8, kInvalid},
      {"bom before gbk chosen as utf-8", "\xEF\xBB\xBF" + Gb("中文"), EncodingChoice::kUtf8, "",
       TextEncoding::kUtf8, kInvalid},
      {"gbk chosen", "\xEF\xBB\xBF" + Gb("说明"), EncodingChoice::kGbk, Gb("说明"),
       TextEncoding::kGbk, kNone},
      {"big5 chosen", big5_words + "\r\nok", EncodingChoice::kBig5, Gb("繁體中文\r\nok"),
       TextEncoding::kBig5, kNone},
      {"big5 cut short", big5_words + "\xA4", EncodingChoice::kBig5, "", TextEncoding::kBig5,
       kInvalid},
      {"not big5", "\xA4\x20", EncodingChoice::kBig5, "", TextEncoding::kBig5, kInvalid},
      {"ascii whatever the choice", "plain", EncodingChoice::kBig5, "plain", TextEncoding::kAscii,
       kNone},
      // Code page 936 writes the euro sign as a lone 0x80; as a trail byte 0x80 is part of a
      // character and stays.
      {"cp936 euro", "\xBC\xDB\xB8\xF1\x80\x35\n", kAuto, Gb("价格€5\n"), TextEncoding::kGbk,
       kNone},
      {"cp936 euro chosen", "\x80", EncodingChoice::kGbk, Gb("€"), TextEncoding::kGbk, kNone},
      {"0x80 trail byte", "\x81\x80\x80\x81\x80", EncodingChoice::kGbk,
       "\x81\x80" + Gb("€") + "\x81\x80", TextEncoding::kGbk, kNone},
      {"gb18030 four bytes", Gb("𠀋😀"), EncodingChoice::kGbk, Gb("𠀋😀"), TextEncoding::kGbk, kNone},
      {"gbk cut short", Gb("中文") + "\xD6", kAuto, "", TextEncoding::kGbk, kInvalid},
      {"gbk cut short chosen", Gb("中文") + "\xD6", EncodingChoice::kGbk, "", TextEncoding::kGbk,
       kInvalid},
  };
  for (const Case& c : cases) {
    const DecodedFile decoded = DecodeTextFile(c.bytes, c.choice);
    // These are EXPECT checks, so one failing case does not hide those after it, and the name
    // tells which row failed.
    EXPECT_EQ(decoded.problem, c.problem) << c.name;
    EXPECT_EQ(decoded.encoding, c.encoding) << c.name;
    EXPECT_EQ(decoded.text, c.text) << c.name;
  }
}

// Bytes no character begins at, where the encoding read (guessed or chosen) has none: the first
// of them is named by its offset in the file, a byte-order mark counted.
TEST(DecodeTextFile, NamesTheFirstByteNoCharacterBeginsAt) {
  const struct {
    const char* name;
    std::string bytes;
    EncodingChoice choice;
    TextEncoding encoding;
    // Counted in bytes from the start of the file. A bad sequence is named by its first byte, not
    // by the byte that breaks it: 81 30 20 30 goes wrong at the third byte but gives 0. In the
    // UTF-16 case the mark takes two bytes and "ab" four, so the lone surrogate lies at 6.
    std::size_t offset;
  } cases[] = {
      {"gbk cut lead byte", Gb("中文") + "\xD6", EncodingChoice::kGbk, TextEncoding::kGbk, 4},
      {"gbk 0xff", Gb("中") + "\xFF" + Gb("文"), EncodingChoice::kGbk, TextEncoding::kGbk, 2},
      {"gbk 0x7f trail", "ab\xD6\x7F", EncodingChoice::kGbk, TextEncoding::kGbk, 2},
      {"gbk lead before a space", "\xD6 x", EncodingChoice::kGbk, TextEncoding::kGbk, 0},
      {"gb18030 four bytes cut", Gb("中") + "\x81\x30\x81", EncodingChoice::kGbk,
       TextEncoding::kGbk, 2},
      {"gb18030 four bytes broken", "\x81\x30\x20\x30", EncodingChoice::kGbk, TextEncoding::kGbk,
       0},
      {"gb18030 four bytes of no character", "x\xFE\x39\xFE\x39", EncodingChoice::kGbk,
       TextEncoding::kGbk, 1},
      {"gbk after bom", "\xEF\xBB\xBF\xD6\xD0\xFF", EncodingChoice::kGbk, TextEncoding::kGbk, 5},
      {"utf-8 after bom",
       "\xEF\xBB\xBF"
       "ab\xFF",
       EncodingChoice::kUtf8, TextEncoding::kUtf8, 5},
      {"utf-8 cut", "中文\xE6\x96", EncodingChoice::kUtf8, TextEncoding::kUtf8, 6},
      {"big5", "\xA4\xA4\xA4\x20", EncodingChoice::kBig5, TextEncoding::kBig5, 2},
      {"utf-16 lone surrogate", Utf16(u"\uFEFFab\xDC00", true), EncodingChoice::kAuto,
       TextEncoding::kUtf16Le, 6},
      {"nul", std::string("abc\0", 4), EncodingChoice::kAuto, TextEncoding::kAscii, 3},
  };
  for (const auto& c : cases) {
    const DecodedFile decoded = DecodeTextFile(c.bytes, c.choice);
    // The rows mix malformed sequences with a NUL byte, which are different problems, so only the
    // presence of one is checked here; the test above tells the kinds apart.
    EXPECT_NE(decoded.problem, DecodeProblem::kNone) << c.name;
    EXPECT_EQ(decoded.encoding, c.encoding) << c.name;
    EXPECT_EQ(decoded.problem_offset, c.offset) << c.name;
  }
}

}  // namespace
}  // namespace vev::text
