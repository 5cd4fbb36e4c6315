#include "crypto/hex16.h"

#include <gtest/gtest.h>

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
