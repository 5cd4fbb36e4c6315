#include "text/gb_codec.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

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
  if (!IsValidUtf8(utf8)) return testing::AssertionFailure() << "decoded text is not UTF-8";
  const std::string back = BytesFromUtf8(utf8);
  if (back == bytes) return testing::AssertionSuccess();
  std::size_t at = 0;
  while (at < back.size() && at < bytes.size() && back[at] == bytes[at]) ++at;
  const std::size_t from = at < 8 ? 0 : at - 8;
  return testing::AssertionFailure()
         << "differs at byte " << at << ": " << testing::PrintToString(bytes.substr(from, 16))
         << " came back as " << testing::PrintToString(back.substr(from, 16));
}

void ExpectRoundTrip(const std::string& bytes) {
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
    const bool any_byte = round % 2 == 0;
    for (char& c : bytes) {
      c = any_byte ? static_cast<char>(rng()) : alphabet[rng() % alphabet.size()];
    }
    ExpectRoundTrip(bytes);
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
  ExpectRoundTrip(all);
}

TEST(GbCodec, EveryFourByteSequenceRoundTrips) {
  std::string all;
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
      {"a\x81", "a" + Escaped(0x81)},                                   // lone lead byte at the end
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
  const std::string edited = "x" + shown + "\xE4\xBD\xA0";  // typed "x" and 你 around it
  EXPECT_EQ(BytesFromUtf8(edited), "x" + big5 + "\xC4\xE3");
}

TEST(GbCodec, EncodesInvalidUtf8AsQuestionMarks) {
  EXPECT_EQ(BytesFromUtf8("a\xFF"
                          "b"),
            "a?b");
  EXPECT_EQ(BytesFromUtf8("\xC3"), "?");
  EXPECT_EQ(BytesFromUtf8("\xC0\xAF"), "??");            // overlong
  EXPECT_EQ(BytesFromUtf8("\xED\xA0\x80z"), "???z");     // surrogate
  EXPECT_EQ(BytesFromUtf8("\xF4\x90\x80\x80"), "????");  // beyond U+10FFFF
}

TEST(IsValidUtf8, AcceptsOnlyWellFormedText) {
  EXPECT_TRUE(IsValidUtf8(""));
  EXPECT_TRUE(IsValidUtf8("a\0b"s));
  EXPECT_TRUE(IsValidUtf8("\xE4\xBD\xA0\xF0\x9F\x98\x80\xF4\x8F\xBF\xBF"));
  for (const char* bad : {"\x80", "\xC3", "\xC0\xAF", "\xE0\x80\xAF", "\xED\xA0\x80",
                          "\xF4\x90\x80\x80", "\xF8\x88\x80\x80\x80", "\xE4\xBD"}) {
    EXPECT_FALSE(IsValidUtf8(bad)) << testing::PrintToString(std::string(bad));
  }
}

}  // namespace
}  // namespace vev::text
