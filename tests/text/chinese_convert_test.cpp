#include "text/chinese_convert.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace vev::text {
namespace {

using namespace std::string_literals;
using ConvertFn = std::optional<std::string> (*)(std::string_view);

// GBK and BIG5 bytes of the texts used below.
const std::string kGbHairSimplified = "\xCD\xB7\xB7\xA2";   // 头发
const std::string kGbHairTraditional = "\xEE\x5E\xF3\x8C";  // 頭髮
const std::string kGbSimplified =
    "\xBC\xF2\xCC\xE5\xD6\xD0\xCE\xC4"  // 简体中文
    "\xA3\xAC\xC0\xEF\xC3\xE6\xA1\xA3"  // ，里面。
    "\xC3\xE6\xCC\xF5";                 // 面条
const std::string kBig5Taiwan =
    "\xC2\xB2\xC5\xE9\xA4\xA4\xA4\xE5"  // 簡體中文
    "\xA1\x41\xB8\xCC\xAD\xB1\xA1\x43"  // ，裡面。
    "\xC4\xD1\xB1\xF8";                 // 麵條
const std::string kGbTraditional = "\xB7\xB1\xF3\x77\xD6\xD0\xCE\xC4" + kGbHairTraditional;
const std::string kGbTraditionalSimplified = "\xB7\xB1\xCC\xE5\xD6\xD0\xCE\xC4" + kGbHairSimplified;
const std::string kBig5Traditional = "\xC1\x63\xC5\xE9\xA4\xA4\xA4\xE5\xC0\x59\xBE\x76";

class ChineseConvert : public testing::Test {
 protected:
  void SetUp() override {
    if (!GbToTraditional("a") || !GbToSimplified("a") || !GbToBig5("a") || !Big5ToGb("a")) {
      GTEST_SKIP() << "OpenCC data or the CP936/CP950 converters are not installed";
    }
  }
};

const ConvertFn kAll[] = {GbToBig5, Big5ToGb, GbToTraditional, GbToSimplified};

TEST_F(ChineseConvert, AsciiEmptyAndNulBehaveTheSameInAllFour) {
  const std::string ascii = "Hello, world! 123 ~?\t\r\n";
  for (const ConvertFn convert : kAll) {
    EXPECT_EQ(convert(ascii), ascii);
    EXPECT_EQ(convert(""), "");
    EXPECT_EQ(convert("abc\0def"s), "abc");
  }
}

TEST_F(ChineseConvert, TraditionalAndSimplifiedMappingUsesPhrasesOnEveryLine) {
  EXPECT_EQ(GbToTraditional(kGbHairSimplified), kGbHairTraditional);
  const std::string lines = "\r\n" + kGbHairSimplified + "\r\n\nx " + kGbHairSimplified;
  const std::string mapped = "\r\n" + kGbHairTraditional + "\r\n\nx " + kGbHairTraditional;
  EXPECT_EQ(GbToTraditional(lines), mapped);
  EXPECT_EQ(GbToTraditional(lines + "\n"), mapped + "\n");
  EXPECT_EQ(GbToSimplified(kGbTraditional), kGbTraditionalSimplified);
}

TEST_F(ChineseConvert, TextAlreadyInTheTargetFormIsUnchanged) {
  EXPECT_EQ(GbToTraditional(kGbTraditional), kGbTraditional);
  EXPECT_EQ(GbToSimplified(kGbSimplified), kGbSimplified);
}

TEST_F(ChineseConvert, MappingKeepsBytesAndCharactersGbkCannotTake) {
  // Bytes that are not GBK come back as they were.
  EXPECT_EQ(GbToTraditional("\x80" + kGbHairSimplified + "\xFF"),
            "\x80" + kGbHairTraditional + "\xFF");
  // 倲 simplifies to 㑈, which GBK has no code for.
  EXPECT_EQ(GbToSimplified("x\x82\x94y"), "x\x82\x94y");
}

TEST_F(ChineseConvert, GbToBig5UsesTaiwanFormsAndComesBackSimplified) {
  EXPECT_EQ(GbToBig5(kGbSimplified), kBig5Taiwan);
  EXPECT_EQ(Big5ToGb(kBig5Taiwan), kGbSimplified);
}

TEST_F(ChineseConvert, Big5ToGbYieldsSimplifiedCharacters) {
  EXPECT_EQ(Big5ToGb(kBig5Traditional), kGbTraditionalSimplified);
}

TEST_F(ChineseConvert, WhatTheTargetCannotHoldBecomesAQuestionMark) {
  EXPECT_EQ(GbToBig5("a\xA8\xA1"
                     "b"),
            "a?b");  // ā has no BIG5 code
  EXPECT_EQ(GbToBig5("a\x80"
                     "b"),
            "a?b");  // not a GBK character
  EXPECT_EQ(Big5ToGb("a\xFF"
                     "b"),
            "a?b");
  EXPECT_EQ(Big5ToGb("a\xA4"), "a?");  // lead byte at the end
  // A pair the code page has no character for is one character: its trail byte neither shows
  // up as text nor starts the next character.
  EXPECT_EQ(Big5ToGb("\xFA\x40x"), "?x");
  EXPECT_EQ(Big5ToGb("\x81\xA1\xA4\xA4"), "?\xD6\xD0");  // then 中
  EXPECT_EQ(Big5ToGb("\xA4\x20x"), "? x");               // no trail byte: the space stays
}

}  // namespace
}  // namespace vev::text
