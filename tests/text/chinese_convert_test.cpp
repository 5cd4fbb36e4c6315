#include "text/chinese_convert.h"

#include <gtest/gtest.h>
#include <iconv.h>

// After GoogleTest, which it builds on.
#include <rapidcheck.h>
#include <rapidcheck/gtest.h>

#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "text/gb_codec.h"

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

// UTF-8 of code page 950 bytes, as iconv reads them.
std::string Utf8FromBig5(std::string big5) {
  const iconv_t cd = iconv_open("UTF-8", "CP950");
  std::string out(16, '\0');
  char* in = big5.data();
  std::size_t in_left = big5.size();
  char* out_ptr = out.data();
  std::size_t out_left = out.size();
  iconv(cd, &in, &in_left, &out_ptr, &out_left);
  iconv_close(cd);
  out.resize(out.size() - out_left);
  return out;
}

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

TEST_F(ChineseConvert, WhatTheTargetCannotHoldBecomesAQuestionMarkWhenAskedTo) {
  EXPECT_EQ(GbToBig5Lossy("a\xA8\xA1"
                          "b"),
            "a?b");  // ā has no BIG5 code
  EXPECT_EQ(GbToBig5Lossy("a\x80"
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

std::string Gb(const char* utf8) {
  return BytesFromUtf8(utf8);
}

// Traditional words that OpenCC's phrase tables would take for simplified ones and change
// (說明了 into 說明瞭, 裡面包含 into 裡麵包含), in GBK, alone and in lines of their own.
const char* const kTraditionalWords[] = {
    "裡面包含",           "說明了",       "干擾",     "但是只允許", "在比較實際的場合中", "游標",
    "目錄可寫時才有意義", "基於社群互動", "在核心裡",
};

TEST_F(ChineseConvert, TextAlreadyTraditionalStaysAsItIsInBothConversionsToTraditional) {
  std::string lines;
  for (const char* word : kTraditionalWords) {
    EXPECT_EQ(GbToTraditional(Gb(word)), Gb(word)) << word;
    const std::optional<std::string> big5 = GbToBig5(Gb(word));
    ASSERT_TRUE(big5) << word;
    EXPECT_EQ(Big5ToGb(*big5), GbToSimplified(Gb(word))) << word;
    lines += std::string(word) + "\r\n";
  }
  EXPECT_EQ(GbToTraditional(Gb(lines.c_str())), Gb(lines.c_str()));
  // A line with no character of only one script follows the text it is in.
  EXPECT_EQ(GbToTraditional(Gb("說明\n才有用\n")), Gb("說明\n才有用\n"));
  EXPECT_EQ(GbToTraditional(Gb("说明\n才有用\n")), Gb("說明\n纔有用\n"));
}

// A text long enough to be converted in two halves at once: its second half alone would be
// simplified, but the text as a whole is traditional, so its lines of neither script stay.
TEST_F(ChineseConvert, ALongTextConvertsAsOneWholeText) {
  std::string text;
  std::string traditional;
  std::string simplified;
  for (int i = 0; i < 150'000; ++i) {
    text += Gb("說明\n");
    traditional += Gb("說明\n");
    simplified += Gb("说明\n");
  }
  for (int i = 0; i < 60'000; ++i) {
    text += Gb("说明\n才有用\r\n");
    traditional += Gb("說明\n才有用\r\n");
    simplified += Gb("说明\n才有用\r\n");
  }
  EXPECT_EQ(GbToTraditional(text), traditional);
  EXPECT_EQ(GbToSimplified(text), simplified);
}

// Cut anywhere the splitter may cut (after each line feed, whatever the piece size), the text
// converts as it does whole: across CR LF, lone CR, characters of two bytes, phrases mapped as
// a whole (头发 to 頭髮, 面条 to 麵條), bytes GBK lacks, and lines of neither script, which
// follow the traditional text as a whole even from a piece that is simplified.
TEST_F(ChineseConvert, PiecesOfAnySizeConvertAsTheWholeText) {
  const std::string text = Gb("说明 头发\r\n面条\r才有用\n\n說明\n說明了\r\n才有用\n") +
                           "\x80\xFF\n" + Gb("裡面包含\n头发\r\n說明\n");
  const std::optional<std::string> traditional = GbToTraditional(text);
  const std::optional<std::string> simplified = GbToSimplified(text);
  ASSERT_TRUE(traditional && simplified);
  EXPECT_NE(*traditional, text);
  for (std::size_t piece_size = 1; piece_size <= text.size(); ++piece_size) {
    EXPECT_EQ(detail::GbToTraditionalInPieces(text, piece_size), traditional) << piece_size;
    EXPECT_EQ(detail::GbToSimplifiedInPieces(text, piece_size), simplified) << piece_size;
  }
}

// UTF-8 text converts as its GBK bytes do, read back as UTF-8, whatever the piece size: across
// CR LF and lone CR, phrases, ill-formed UTF-8, characters beyond GBK, and the private-use
// characters that stand for lone bytes, which may make a NUL, a line feed or, with what follows,
// a character of their bytes.
TEST_F(ChineseConvert, Utf8TextConvertsAsItsBytesDo) {
  const std::string parts[] = {"头发",
                               "说明",
                               "說明了",
                               "才有用",
                               "面条",
                               "倲",  // simplifies to 㑈, beyond GBK
                               "\r\n",
                               "\r",
                               "\n",
                               "a",
                               "\x80",
                               "\xE4\xBD",
                               "\xF0\x9F\x98\x80",  // beyond GBK, four bytes of GB18030
                               "\xE3\x91\x88",      // 㑈, beyond GBK
                               "\xEE\x80\x80",      // private use
                               "\xF4\x8F\xBE\x81",  // stands for byte 0x81, a lead byte
                               "\xF4\x8F\xBC\x8A",  // stands for a line feed
                               "\xF4\x8F\xBC\x80",  // stands for a NUL
                               "\xF4\x8F\xBF\xBF"};
  auto old_path = [](ConvertFn convert, const std::string& utf8) -> std::optional<std::string> {
    const std::optional<std::string> bytes = convert(BytesFromUtf8(utf8));
    if (!bytes) return std::nullopt;
    return Utf8FromBytes(*bytes);
  };
  EXPECT_TRUE(rc::check([&] {
    const auto picks = *rc::gen::container<std::vector<std::size_t>>(
        rc::gen::inRange<std::size_t>(0, std::size(parts)));
    std::string text;
    for (const std::size_t i : picks) text += parts[i];
    const std::size_t piece_size = *rc::gen::inRange<std::size_t>(1, text.size() + 2);
    RC_ASSERT(detail::Utf8ToTraditionalInPieces(text, piece_size) ==
              old_path(GbToTraditional, text));
    RC_ASSERT(detail::Utf8ToSimplifiedInPieces(text, piece_size) == old_path(GbToSimplified, text));
  }));
  const std::string text = "头发\r\n说明了\n";
  EXPECT_EQ(Utf8ToTraditional(text), "頭髮\r\n說明了\n");
  EXPECT_EQ(Utf8ToSimplified(Utf8ToTraditional(text).value()), "头发\r\n说明了\n");
  EXPECT_EQ(Utf8ToTraditional("头发\xF4\x8F\xBC\x80头发"), "頭髮");  // ends at what stands for NUL
}

TEST_F(ChineseConvert, SimplifiedTextIsStillConvertedAroundTraditionalText) {
  const struct {
    const char* simplified;
    const char* traditional;
  } cases[] = {
      {"说明了", "說明了"},
      {"头发", "頭髮"},
      {"最后", "最後"},
      {"这里面包含头发", "這裏麪包含頭髮"},
      {"这是说明。說明了", "這是說明。說明了"},  // each run by its own characters
      {"说明：游標", "說明：游標"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(GbToTraditional(Gb(c.simplified)), Gb(c.traditional)) << c.simplified;
  }
}

// Traditional GBK text through BIG5 and back, which also simplifies, equals the text simplified.
TEST_F(ChineseConvert, TraditionalTextRoundTripsThroughBig5AsItsSimplifiedForm) {
  const std::string text =
      Gb("如需瞭解這些檔案，請參見說明了的內容。\r\n"
         "要在引數裡面包含空白，你必須用單引號把它包圍起來。\r\n"
         "比較更少干擾使用；但是只允許一個游標。\r\n"
         "在比較實際的場合中也常用，目錄可寫時才有意義。\r\n");
  const std::optional<std::string> big5 = GbToBig5(text);
  ASSERT_TRUE(big5);
  EXPECT_EQ(Big5ToGb(*big5), GbToSimplified(text));
}

// A line mostly in traditional characters keeps them, and its phrases are not read as simplified
// ones (了 stays), yet a character only simplified text has becomes traditional, towards BIG5 too.
TEST_F(ChineseConvert, SimplifiedOnlyCharactersOfATraditionalLineBecomeTraditional) {
  const struct {
    const char* mixed;
    const char* traditional;
  } cases[] = {
      {"邓頭髮", "鄧頭髮"},
      {"說明了裡面的这", "說明了裡面的這"},
      {"頭髮與发型\n說明了", "頭髮與髮型\n說明了"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(GbToTraditional(Gb(c.mixed)), Gb(c.traditional)) << c.mixed;
    EXPECT_EQ(Utf8ToTraditional(c.mixed), c.traditional) << c.mixed;
    const std::optional<std::string> big5 = GbToBig5(Gb(c.mixed));
    ASSERT_TRUE(big5) << c.mixed;
    EXPECT_EQ(Big5ToGb(*big5), GbToSimplified(Gb(c.traditional))) << c.mixed;
  }
}

// Taiwan forms such as 著 and 藉 are simplified alike from BIG5 and from GB text.
TEST_F(ChineseConvert, Big5ToGbSimplifiesAsGbToSimplifiedDoes) {
  const std::string text =
      Gb("他看著我，藉著燈光讀完了這本名著。\r\n"
         "憑藉這裡的資料，吃飯時再談。\r\n");
  const std::optional<std::string> big5 = GbToBig5(text);
  ASSERT_TRUE(big5);
  EXPECT_EQ(Big5ToGb(*big5), GbToSimplified(text));
  EXPECT_EQ(Utf8ToSimplified("看著"), Utf8FromBytes(*Big5ToGb("\xAC\xDD\xB5\xDB")));
}

// Characters of code page 950 that GBK has no two-byte form for (the interpunct ‧, the kana of
// its extension), and bytes that are no BIG5 character, stop the conversion, naming the line.
TEST_F(ChineseConvert, Big5ToGbRefusesWhatGbkLacksAndNamesItAndItsLine) {
  const struct {
    std::string big5;
    std::string character;  // as book bytes; empty for bytes that are no character
    std::size_t line;
    std::string lossy;
  } cases[] = {
      {"\xA4\xA4\xA1\x45\xA4\xE5", Gb("‧"), 1, "\xD6\xD0?\xCE\xC4"},
      {"\xA4\xA4\r\n\xC6\xE7", BytesFromUtf8(Utf8FromBig5("\xC6\xE7")), 2, "\xD6\xD0\r\n?"},
      {"a\r\nb\r\n\xFF", "", 3, "a\r\nb\r\n?"},
  };
  for (const auto& c : cases) {
    const GbkConversion checked = Big5ToGbChecked(c.big5);
    EXPECT_EQ(checked.gbk, std::nullopt) << c.big5;
    ASSERT_TRUE(checked.missing) << c.big5;
    EXPECT_EQ(checked.missing->character, c.character) << c.big5;
    EXPECT_EQ(checked.missing->line, c.line) << c.big5;
    EXPECT_EQ(Big5ToGb(c.big5), c.lossy) << c.big5;
    EXPECT_EQ(Big5ToGbChecked(c.big5, /*lossy=*/true).gbk, c.lossy) << c.big5;
  }
}

TEST_F(ChineseConvert, GbToBig5RefusesACharacterBig5LacksAndNamesItAndItsLine) {
  const char* const missing[] = {"叄", "∶", "幷", "＂", "＇", "″", "溻", "岜", "鮁"};
  for (const char* c : missing) {
    const std::string text = Gb((std::string("繁體\n中文") + c + "字\n" + c).c_str());
    EXPECT_EQ(GbToBig5(text), std::nullopt) << c;
    const Big5Conversion checked = GbToBig5Checked(text);
    ASSERT_TRUE(checked.missing) << c;
    EXPECT_EQ(checked.missing->character, Gb(c));
    EXPECT_EQ(checked.missing->line, 2U) << c;
    const std::optional<std::string> lossy = GbToBig5Lossy(text);
    ASSERT_TRUE(lossy) << c;
    EXPECT_EQ(*lossy, "\xC1\x63\xC5\xE9\n\xA4\xA4\xA4\xE5?\xA6\x72\n?") << c;
  }
}

}  // namespace
}  // namespace vev::text
