#include "text/gb_codec.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace vev::text {
namespace {

using namespace std::string_literals;

// UTF-8 of the private-use character that stands for an undecodable byte.
std::string Escaped(unsigned char byte) {
  const char32_t cp = 0x10FF00 + byte;
  return {static_cast<char>(0xF0 | cp >> 18), static_cast<char>(0x80 | (cp >> 12 & 0x3F)),
          static_cast<char>(0x80 | (cp >> 6 & 0x3F)), static_cast<char>(0x80 | (cp & 0x3F))};
}

// Reports the first differing byte with a few bytes around it, not megabytes of text.
testing::AssertionResult RoundTrips(const std::string& bytes) {
  const std::string utf8 = Utf8FromBytes(bytes);
  // Checked before encoding, because BytesFromUtf8 writes '?' for ill-formed input and the
  // mismatch reported later would hide the real cause.
  if (!IsValidUtf8(utf8)) return testing::AssertionFailure() << "decoded text is not UTF-8";
  const std::string back = BytesFromUtf8(utf8);
  if (back == bytes) return testing::AssertionSuccess();
  std::size_t at = 0;
  while (at < back.size() && at < bytes.size() && back[at] == bytes[at]) ++at;
  // The test on at keeps the unsigned subtraction from wrapping. Since at stops at the end of the
  // shorter string, from is within both strings and substr cannot throw.
  const std::size_t from = at < 8 ? 0 : at - 8;
  return testing::AssertionFailure()
         << "differs at byte " << at << ": " << testing::PrintToString(bytes.substr(from, 16))
         << " came back as " << testing::PrintToString(back.substr(from, 16));
}

void ExpectRoundTrip(const std::string& bytes) {
  // A failed ASSERT leaves only this helper, so the calling loop goes on to its next input.
  ASSERT_TRUE(RoundTrips(bytes));
}

TEST(GbCodec, EveryByteStringRoundTrips) {
  std::mt19937 rng(20240611);
  // Bytes drawn from lead and digit ranges make many two- and four-byte sequences, valid or not.
  const std::string alphabet =
      "\x80\x81\x84\x85\x8F\x90\x95\xE3\xE4\xFE\xFF\x30\x32\x39\x40\x7F"
      "\xA1\xB0\x9A\x31\x35\x36 a\0"s;
  for (int round = 0; round < 20000; ++round) {
    std::string bytes(rng() % 24, '\0');
    // Even rounds draw from all 256 byte values, odd rounds from the alphabet. The s suffix on the
    // alphabet keeps its final NUL, which a plain literal converted to std::string would lose.
    const bool any_byte = round % 2 == 0;
    for (char& c : bytes) {
      c = any_byte ? static_cast<char>(rng()) : alphabet[rng() % alphabet.size()];
    }
    ExpectRoundTrip(bytes);
  }
}

// CharAt walks a text in the steps the decoder takes: the characters it reads, one at a time,
// decode to the same text.
TEST(GbCodec, CharAtReadsTheCharactersTheDecoderReads) {
  std::mt19937 rng(1216);
  const std::string alphabet = "\x80\x81\x84\x90\xE3\xFE\xFF\x30\x39\x40\x7F\xA1\xB0 a"s;
  for (int round = 0; round < 5000; ++round) {
    std::string bytes(rng() % 16, '\0');
    for (char& c : bytes) c = alphabet[rng() % alphabet.size()];
    std::string pieces;
    for (std::size_t pos = 0; pos < bytes.size();) {
      const GbChar c = CharAt(bytes, pos);
      // No character takes three bytes, and a length of 0 would keep the loop from ending; the
      // ASSERT leaves the test in both cases.
      ASSERT_TRUE(c.length == 1 || c.length == 2 || c.length == 4);
      const std::string piece = Utf8FromBytes(bytes.substr(pos, c.length));
      pieces += piece;
      pos += c.length;
    }
    ASSERT_EQ(pieces, Utf8FromBytes(bytes)) << testing::PrintToString(bytes);
  }
}

TEST(GbCodec, EveryTwoByteStringRoundTrips) {
  std::string all;
  for (int a = 0; a < 256; ++a) {
    for (int b = 0; b < 256; ++b) {
      const std::string pair = {static_cast<char>(a), static_cast<char>(b)};
      ExpectRoundTrip(pair);
      all += pair;
    }
  }
  // Joined, the pairs also meet across their borders: 40 81 followed by 40 82 contains the
  // character 81 40.
  ExpectRoundTrip(all);
}

TEST(GbCodec, EveryFourByteSequenceRoundTrips) {
  std::string all;
  // There are 126 * 10 * 126 * 10 = 1,587,600 sequences, so the text has 6,350,400 bytes. It is
  // converted in one go, with sequences included that stand for no character.
  all.reserve(126 * 10 * 126 * 10 * 4);
  for (int a = 0x81; a <= 0xFE; ++a) {
    for (int b = 0x30; b <= 0x39; ++b) {
      for (int c = 0x81; c <= 0xFE; ++c) {
        for (int d = 0x30; d <= 0x39; ++d) {
          all += {static_cast<char>(a), static_cast<char>(b), static_cast<char>(c),
                  static_cast<char>(d)};
        }
      }
    }
  }
  ExpectRoundTrip(all);
}

TEST(GbCodec, DecodesGbkAndFourByteSequencesToTheirCharacters) {
  // The linear four-byte range starts at 90 30 81 30 for U+10000. For 94 39 FC 36 the distance is
  // 4 * 12600 + 9 * 1260 + 123 * 10 + 6 = 62976, or 0xF600, which gives U+1F600.
  const struct {
    std::string bytes;
    std::string utf8;
  } cases[] = {
      {"", ""},
      {"abc\0\r\n"s, "abc\0\r\n"s},
      {"\xC4\xE3\xBA\xC3", "\xE4\xBD\xA0\xE5\xA5\xBD"},  // 你好
      {"\xA1\xA1", "\xE3\x80\x80"},                      // ideographic space
      {"\x81\x30\x81\x30", "\xC2\x80"},                  // U+0080
      {"\x90\x30\x81\x30", "\xF0\x90\x80\x80"},          // U+10000
      {"\x94\x39\xFC\x36", "\xF0\x9F\x98\x80"},          // U+1F600
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Utf8FromBytes(c.bytes), c.utf8) << testing::PrintToString(c.bytes);
    EXPECT_EQ(BytesFromUtf8(c.utf8), c.bytes) << testing::PrintToString(c.utf8);
  }
}

TEST(GbCodec, EscapesBytesThatDoNotDecode) {
  const struct {
    std::string bytes;
    std::string utf8;
  } cases[] = {
      {"\x80", Escaped(0x80)},
      {"\xFF", Escaped(0xFF)},
      {"a\x81", "a"s + Escaped(0x81)},                                  // lone lead byte at the end
      {"\x81\x7F", Escaped(0x81) + "\x7F"},                             // no such trail byte
      {"\x81\x30\x81", Escaped(0x81) + "0" + Escaped(0x81)},            // cut four-byte sequence
      {"\xFE\x39\xFE\x39", Escaped(0xFE) + "9" + Escaped(0xFE) + "9"},  // beyond U+10FFFF
      // A valid sequence for a reserved character is escaped too, so decoding stays one to one.
      {"\xE3\x32\x9A\x35", Escaped(0xE3) + "2" + Escaped(0x9A) + "5"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Utf8FromBytes(c.bytes), c.utf8) << testing::PrintToString(c.bytes);
    EXPECT_EQ(BytesFromUtf8(c.utf8), c.bytes) << testing::PrintToString(c.utf8);
  }
}

TEST(GbCodec, Big5BytesShownAsGbSurviveAnEdit) {
  const std::string big5 = "\xC1\x63\xC5\xE9\xA4\xA4\xA4\xE5\xC0\x59\xBE\x76";  // 繁體中文頭髮
  const std::string shown = Utf8FromBytes(big5);
  // The added characters lie outside the Big5 bytes, so all twelve must come back untouched
  // between "x" and C4 E3, though they were shown as other characters.
  const std::string edited = "x" + shown + "\xE4\xBD\xA0";  // typed "x" and 你 around it
  EXPECT_EQ(BytesFromUtf8(edited), "x" + big5 + "\xC4\xE3");
}

TEST(GbCodec, EncodesInvalidUtf8AsQuestionMarks) {
  // The literal is split because \xFF directly followed by b would be read as one hex escape. In
  // these cases each ill-formed byte costs one '?', and reading goes on with the next byte, so the
  // z after the surrogate survives.
  EXPECT_EQ(BytesFromUtf8("a\xFF"
                          "b"),
            "a?b");
  EXPECT_EQ(BytesFromUtf8("\xC3"), "?");
  EXPECT_EQ(BytesFromUtf8("\xC0\xAF"), "??");            // overlong
  EXPECT_EQ(BytesFromUtf8("\xED\xA0\x80z"), "???z");     // surrogate
  EXPECT_EQ(BytesFromUtf8("\xF4\x90\x80\x80"), "????");  // beyond U+10FFFF
}

// UTF-8 of UTF-16 text as a UTF-16 to UTF-8 conversion makes it: a lone surrogate becomes '?'.
std::string Utf8Of(std::u16string_view utf16) {
  std::string out;
  for (std::size_t i = 0; i < utf16.size(); ++i) {
    char32_t cp = utf16[i];
    if (cp >= 0xD800 && cp <= 0xDFFF) {
      // Only a high surrogate directly followed by a low one makes a pair; the size check comes
      // before the look at the next unit.
      const bool pair =
          cp <= 0xDBFF && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 && utf16[i + 1] <= 0xDFFF;
      if (!pair) {
        out += '?';
        // Only the lone unit is consumed, so D800 D800 DC00 gives '?' and then U+10000.
        continue;
      }
      // ++i also consumes the low surrogate. D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
      cp = 0x10000 + ((cp - 0xD800) << 10) + (utf16[++i] - 0xDC00);
    }
    if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else if (cp < 0x800) {
      out += {static_cast<char>(0xC0 | cp >> 6), static_cast<char>(0x80 | (cp & 0x3F))};
    } else if (cp < 0x10000) {
      out += {static_cast<char>(0xE0 | cp >> 12), static_cast<char>(0x80 | (cp >> 6 & 0x3F)),
              static_cast<char>(0x80 | (cp & 0x3F))};
    } else {
      out += {static_cast<char>(0xF0 | cp >> 18), static_cast<char>(0x80 | (cp >> 12 & 0x3F)),
              static_cast<char>(0x80 | (cp >> 6 & 0x3F)), static_cast<char>(0x80 | (cp & 0x3F))};
    }
  }
  return out;
}

// Expects well-formed UTF-8: the length comes from the lead byte alone, and the bytes after it are
// read without a check. The caller passes decoder output.
std::u16string Utf16Of(std::string_view utf8) {
  std::u16string out;
  for (std::size_t i = 0; i < utf8.size();) {
    const auto b = static_cast<unsigned char>(utf8[i]);
    const std::size_t len = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    // The shifted mask strips the length bits from the lead byte: for three bytes 0x7F >> 3 is
    // 0x0F, so E4 BD A0 gives 4, then 0x13D, then U+4F60.
    char32_t cp = len == 1 ? b : b & (0x7F >> len);
    for (std::size_t k = 1; k < len; ++k) cp = cp << 6 | (utf8[i + k] & 0x3F);
    i += len;
    if (cp < 0x10000) {
      out += static_cast<char16_t>(cp);
    } else {
      out += static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
      out += static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
    }
  }
  return out;
}

// Random UTF-16: half of the texts any units at all (lone surrogates included), half Chinese,
// Latin, private-use, supplementary and escape characters with line breaks.
std::u16string RandomUtf16(std::mt19937& rng, bool any_unit) {
  static const char32_t kPool[] = {'a',      '\r',     '\n',     0,       0x80,    0xE9,
                                   0x4E2D,   0x6587,   0x3000,   0x20AC,  0xE000,  0xE5E5,
                                   0xFFFF,   0x2028,   0x1F600,  0x20000, 0x10000, 0x10FF00,
                                   0x10FF81, 0x10FFFF, 0x10FEFF, 0xD800,  0xDC00};
  std::u16string text;
  const std::size_t count = rng() % 40;
  for (std::size_t i = 0; i < count; ++i) {
    const char32_t cp = any_unit ? static_cast<char16_t>(rng()) : kPool[rng() % std::size(kPool)];
    if (cp < 0x10000) {
      text += static_cast<char16_t>(cp);
    } else {
      text += static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
      text += static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
    }
  }
  return text;
}

TEST(GbCodecUtf16, EncodesAndCountsAsTheUtf8FormDoes) {
  std::mt19937 rng(20261216);
  for (int round = 0; round < 20000; ++round) {
    const std::u16string text = RandomUtf16(rng, round % 2 == 0);
    // The expected bytes take the detour through UTF-8, where Utf8Of has already turned lone
    // surrogates into '?', so the direct encoder must write '?' for them too.
    const std::string expected = BytesFromUtf8(Utf8Of(text));
    ASSERT_EQ(BytesFromUtf16(text), expected) << testing::PrintToString(Utf8Of(text));
    ASSERT_EQ(EncodedLength(text), expected.size()) << testing::PrintToString(Utf8Of(text));
  }
}

TEST(GbCodecUtf16, EveryByteStringComesBackFromItsUtf16Form) {
  std::mt19937 rng(7);
  for (int round = 0; round < 5000; ++round) {
    std::string bytes(rng() % 32, '\0');
    for (char& c : bytes) c = static_cast<char>(rng());
    const std::u16string text = Utf16Of(Utf8FromBytes(bytes));
    ASSERT_EQ(BytesFromUtf16(text), bytes) << testing::PrintToString(bytes);
    ASSERT_EQ(EncodedLength(text), bytes.size()) << testing::PrintToString(bytes);
  }
}

TEST(GbCodecUtf16, AppendKeepsWhatIsThere) {
  std::string out = "x\0"s;
  // The NUL already in out must count as content: the new bytes go after both existing ones.
  AppendBytesFromUtf16(u"中a", out);
  EXPECT_EQ(out,
            "x\0\xD6\xD0"
            "a"s);
}

TEST(GbCodecUtf16, PrefixCoveringBytesTakesTheCharacterAByteFallsIn) {
  // a: 1 byte, 中: 2, U+1F600: 4 in two units, the escape of byte 0x81: 1 in two units.
  const std::u16string text = u"a中\U0001F600\U0010FF81";
  // The characters end at bytes 1, 3, 7 and 8 and at units 1, 2, 4 and 6. A limit of 2 falls
  // inside the second character, so the prefix takes it whole: 2 units, 3 bytes. A limit past the
  // end gives the whole text.
  const struct {
    std::size_t bytes;
    std::size_t units;
    std::size_t covered;
  } cases[] = {{0, 0, 0}, {1, 1, 1}, {2, 2, 3}, {3, 2, 3},  {4, 4, 7},
               {6, 4, 7}, {7, 4, 7}, {8, 6, 8}, {100, 6, 8}};
  for (const auto& c : cases) {
    const Utf16Prefix prefix = PrefixCoveringBytes(text, c.bytes);
    EXPECT_EQ(prefix.units, c.units) << c.bytes;
    EXPECT_EQ(prefix.bytes, c.covered) << c.bytes;
  }
}

TEST(GbCodecUtf16, PrefixCoveringBytesIsTheShortestCoveringPrefix) {
  std::mt19937 rng(99);
  for (int round = 0; round < 2000; ++round) {
    const std::u16string text = RandomUtf16(rng, round % 2 == 0);
    const std::size_t total = EncodedLength(text);
    // Going to total + 1 includes a limit that no prefix can reach, which is why the check below
    // uses min(bytes, total).
    for (std::size_t bytes = 0; bytes <= total + 1; ++bytes) {
      const Utf16Prefix prefix = PrefixCoveringBytes(text, bytes);
      const std::u16string_view taken = std::u16string_view(text).substr(0, prefix.units);
      ASSERT_EQ(EncodedLength(taken), prefix.bytes);
      ASSERT_GE(prefix.bytes, std::min(bytes, total));
      // An empty prefix has no last character to take away, and the subtraction below would wrap.
      if (prefix.units == 0) continue;
      // One character less falls short: the last character taken holds byte `bytes`.
      const bool pair = prefix.units >= 2 && taken.back() >= 0xDC00 && taken.back() <= 0xDFFF &&
                        taken[prefix.units - 2] >= 0xD800 && taken[prefix.units - 2] <= 0xDBFF;
      ASSERT_LT(EncodedLength(taken.substr(0, prefix.units - (pair ? 2 : 1))), bytes);
    }
  }
}

TEST(IsValidUtf8, AcceptsOnlyWellFormedText) {
  EXPECT_TRUE(IsValidUtf8(""));
  EXPECT_TRUE(IsValidUtf8("a\0b"s));
  EXPECT_TRUE(IsValidUtf8("\xE4\xBD\xA0\xF0\x9F\x98\x80\xF4\x8F\xBF\xBF"));
  // The strings cover a stray continuation byte, cut sequences, overlong forms, a surrogate, a
  // value beyond U+10FFFF and a five-byte lead. F4 8F BF BF in the accepted text is U+10FFFF
  // itself, the last valid value.
  for (const char* bad : {"\x80", "\xC3", "\xC0\xAF", "\xE0\x80\xAF", "\xED\xA0\x80",
                          "\xF4\x90\x80\x80", "\xF8\x88\x80\x80\x80", "\xE4\xBD"}) {
    EXPECT_FALSE(IsValidUtf8(bad)) << testing::PrintToString(std::string(bad));
  }
}

// UTF-8 of a code point, which may be a surrogate (ill-formed, as UTF-8 encoders never write).
std::string Utf8Of(char32_t cp) {
  // Surrogates are encoded like other three-byte values: D800 gives ED A0 80, which IsValidUtf8
  // rejects.
  if (cp < 0x80) return std::string(1, static_cast<char>(cp));
  if (cp < 0x800) return {static_cast<char>(0xC0 | cp >> 6), static_cast<char>(0x80 | (cp & 0x3F))};
  if (cp < 0x10000) {
    return {static_cast<char>(0xE0 | cp >> 12), static_cast<char>(0x80 | (cp >> 6 & 0x3F)),
            static_cast<char>(0x80 | (cp & 0x3F))};
  }
  return {static_cast<char>(0xF0 | cp >> 18), static_cast<char>(0x80 | (cp >> 12 & 0x3F)),
          static_cast<char>(0x80 | (cp >> 6 & 0x3F)), static_cast<char>(0x80 | (cp & 0x3F))};
}

bool ComesBack(const std::string& utf8) {
  return Utf8FromBytes(BytesFromUtf8(utf8)) == utf8;
}

// Exactly for every character of the BMP alone; for random runs of characters whose bytes may
// run into each other (a lone byte's stand-in before a trail byte, digits after a lead byte,
// ill-formed UTF-8, characters beyond the BMP and private use) never wrongly.
TEST(RoundTripsThroughBytes, SaysWhetherTheBytesGiveTheTextBack) {
  for (char32_t cp = 0; cp < 0x10000; ++cp) {
    const std::string utf8 = Utf8Of(cp);
    // Equality is demanded in both directions here, surrogates included: their bytes become
    // question marks, so the answer for them must be false.
    ASSERT_EQ(RoundTripsThroughBytes(utf8), ComesBack(utf8)) << std::hex << std::uint32_t{cp};
  }
  const std::vector<std::string> parts = {"a",
                                          "1",
                                          "\n",
                                          "中",
                                          "\xC2\xA9",
                                          "\xEE\x80\x80",
                                          "\xF0\x9F\x98\x80",
                                          Escaped(0x81),
                                          Escaped(0x41),
                                          Escaped(0xFF),
                                          Escaped(0x0A),
                                          "\x80",
                                          "\xE4\xBD",
                                          "\xED\xA0\x80"};
  std::mt19937 rng(1217);
  int back = 0;
  for (int round = 0; round < 20000; ++round) {
    std::string utf8;
    for (std::size_t n = rng() % 6; n > 0; --n) utf8 += parts[rng() % parts.size()];
    // A lone byte's stand-in may come back, but is not worth telling apart.
    const bool says_back = RoundTripsThroughBytes(utf8);
    // Only a true answer is checked; a false one for a text that does come back is allowed.
    if (says_back) {
      ASSERT_TRUE(ComesBack(utf8)) << testing::PrintToString(utf8);
    }
    back += says_back;
  }
  // Without the lower bound, a function that always answers false would pass the loop. The upper
  // bound demands more than 1000 refusals as well.
  EXPECT_GT(back, 1000);
  EXPECT_LT(back, 19000);
}

}  // namespace
}  // namespace vev::text
