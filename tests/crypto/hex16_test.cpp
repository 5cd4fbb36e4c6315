#include "crypto/hex16.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <string>

namespace vev::crypto {
namespace {

using namespace std::string_literals;

struct HexCase {
  std::string bytes;
  std::string hex;
};

TEST(StrToHex, WritesTwoUpperCaseDigitsPerByte) {
  const HexCase cases[] = {
      {"", ""},
      {"abc", "616263"},
      {"\x00\xFF"s, "00FF"},
      {"\x0A\xBC\xDE\xF1"s, "0ABCDEF1"},
  };
  for (const auto& c : cases) EXPECT_EQ(StrToHex(c.bytes), c.hex) << c.hex;
}

TEST(StrToHex, EveryByteValueRoundTripsWithoutLowerCase) {
  std::string all;
  for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
  const std::string hex = StrToHex(all);
  ASSERT_EQ(hex.size(), 512u);
  EXPECT_EQ(hex.find_first_not_of("0123456789ABCDEF"), std::string::npos);
  EXPECT_EQ(HexToStr(hex), all);
}

TEST(HexToStr, DecodesEveryCharacterByTheDigitFormula) {
  const HexCase cases[] = {
      {"abc", "616263"}, {"a", "616"},  // an odd last digit is ignored
      {"", "6"},         {"", ""},       {"\x00\xFF"s, "00FF"},
      {"\x6A", "6A"},    {"\x8A", "6a"},  // lower case as low digit counts 0x20 more
      {"\xA0", "a0"},                     // lower case as high digit wraps to the upper-case value
      {"\x10", "0G"},                     // G counts 16
      {"\x00"s, "G0"},   {"\x8A", "!!"},  // '!' counts 0x21 - 55 = 0xEA; 16 * 0xEA + 0xEA = 0x8A
                                          // (mod 256)
  };
  for (const auto& c : cases) EXPECT_EQ(HexToStr(c.hex), c.bytes) << c.hex;
}

// Every pair of characters, against the digit rule written out branch by branch.
TEST(HexToStr, DecodesAllPairsOfCharacters) {
  auto value = [](int c) { return c >= '0' && c <= '9' ? c - 48 : c - 55; };
  std::string hex;
  std::string expected;
  for (int high = 0; high < 256; ++high) {
    for (int low = 0; low < 256; ++low) {
      hex += {static_cast<char>(high), static_cast<char>(low)};
      expected.push_back(static_cast<char>((16 * value(high) + value(low)) & 0xFF));
    }
  }
  EXPECT_EQ(HexToStr(hex), expected);
}

// The codec goes sixteen bytes at a time with a scalar tail: every byte value and every character
// at every place of texts around those widths, against the rules written out byte by byte.
TEST(HexCodec, EveryValueAtEveryPlaceAgreesWithTheByteRules) {
  auto value = [](int c) { return c >= '0' && c <= '9' ? c - 48 : c - 55; };
  auto digit = [](int v) { return static_cast<char>(v < 10 ? '0' + v : 'A' + v - 10); };
  for (std::size_t n = 0; n <= 66; ++n) {
    for (int shift = 0; shift < 256; ++shift) {
      std::string bytes;
      std::string expected_hex;
      std::string chars;
      std::string expected_bytes;
      for (std::size_t i = 0; i < n; ++i) {
        const int b = static_cast<int>((i * 7 + shift) % 256);
        bytes.push_back(static_cast<char>(b));
        expected_hex += {digit(b >> 4), digit(b & 15)};
        const int high = static_cast<int>((2 * i + shift) % 256);
        const int low = static_cast<int>((2 * i + 1 + shift) % 256);
        chars += {static_cast<char>(high), static_cast<char>(low)};
        expected_bytes.push_back(static_cast<char>((16 * value(high) + value(low)) & 0xFF));
      }
      ASSERT_EQ(StrToHex(bytes), expected_hex) << n << " " << shift;
      ASSERT_EQ(HexToStr(chars), expected_bytes) << n << " " << shift;
      std::string widened(2 * n, '\0');
      std::copy(bytes.begin(), bytes.end(), widened.begin() + static_cast<std::ptrdiff_t>(n));
      WidenToHexInPlace(widened.data(), n);
      ASSERT_EQ(widened, expected_hex) << n << " " << shift;
    }
  }
}

TEST(HexCodec, WritingIntoABufferReplacesItsContent) {
  std::string out(100, 'x');
  StrToHex("\x01\xAB", out);
  EXPECT_EQ(out, "01AB");
  HexToStr("616263", out);
  EXPECT_EQ(out, "abc");
  HexToStr(std::string(40, '3'), out);
  EXPECT_EQ(out, std::string(20, '\x33'));
}

}  // namespace
}  // namespace vev::crypto
