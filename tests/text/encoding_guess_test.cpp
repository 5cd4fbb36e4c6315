#include "text/encoding_guess.h"

#include <gtest/gtest.h>

#include <string>

#include "text/gb_codec.h"

namespace vev::text {
namespace {

std::string Gb(const char* utf8) {
  return BytesFromUtf8(utf8);
}

struct Case {
  const char* name;
  std::string bytes;
  TextEncoding expected;
};

TEST(GuessTextEncoding, ReadsEachTextTheWayThatGivesOrdinaryText) {
  const std::string long_chinese =
      "今天的会议记录：项目进度正常，下周三之前提交第一版设计文档。"
      "参加人员包括产品、开发和测试三个小组，会议在二楼的大会议室进行。";
  const Case cases[] = {
      {"empty", "", TextEncoding::kAscii},
      {"ascii", "plain text\r\n", TextEncoding::kAscii},
      {"bom", "\xEF\xBB\xBFplain", TextEncoding::kUtf8},
      {"bom before gbk-looking bytes", "\xEF\xBB\xBF\xD7\xB4\xCC\xAC", TextEncoding::kUtf8},
      {"bom before gbk", "\xEF\xBB\xBF" + Gb("中文"), TextEncoding::kGbk},
      {"utf-16le bom", std::string("\xFF\xFE\x2D\x4E", 4), TextEncoding::kUtf16Le},
      {"utf-16be bom", std::string("\xFE\xFF\x4E\x2D", 4), TextEncoding::kUtf16Be},
      {"utf-16le without bom", std::string("H\0i\0", 4), TextEncoding::kUtf16Le},
      {"utf-16be without bom", std::string("\0H\0i", 4), TextEncoding::kUtf16Be},
      {"nul inside ascii", std::string("ab\0cd", 5), TextEncoding::kAscii},
      // GBK texts that are also valid UTF-8.
      {"gbk 状态", Gb("状态"), TextEncoding::kGbk},
      {"gbk 路", Gb("路"), TextEncoding::kGbk},
      {"gbk 思路", Gb("思路"), TextEncoding::kGbk},
      {"gbk 状态 with ascii", Gb("状态: ok\r\n"), TextEncoding::kGbk},
      {"gbk 路 between letters", Gb("a路b"), TextEncoding::kGbk},
      // GBK texts that are not valid UTF-8.
      {"gbk 中文", Gb("中文"), TextEncoding::kGbk},
      {"gbk long", Gb(long_chinese.c_str()), TextEncoding::kGbk},
      {"gbk long with ascii", Gb(("Meeting notes\r\n" + long_chinese + " v1.2").c_str()),
       TextEncoding::kGbk},
      // UTF-8 texts, several of them also valid GB18030.
      {"utf8 中文", "中文", TextEncoding::kUtf8},
      {"utf8 状态", "状态", TextEncoding::kUtf8},
      {"utf8 quotes", "“引号”…", TextEncoding::kUtf8},
      {"utf8 accented word", "café", TextEncoding::kUtf8},
      {"utf8 times sign", "3 × 4", TextEncoding::kUtf8},
      {"utf8 accented word inside", "naïve Müller", TextEncoding::kUtf8},
      {"utf8 long", long_chinese, TextEncoding::kUtf8},
      {"utf8 long with ascii", "Meeting notes\r\n" + long_chinese + " v1.2", TextEncoding::kUtf8},
      // Neither.
      {"stray bytes", "\x80\xFF", TextEncoding::kGbk},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(GuessTextEncoding(c.bytes), c.expected) << c.name;
  }
}

// Traditional characters whose two GBK bytes are also one two-byte UTF-8 character (a Cyrillic,
// Armenian or NKo letter, or a combining mark), alone, together, with common characters and
// with ASCII; and the same words in UTF-8, traditional and simplified.
TEST(GuessTextEncoding, ReadsTraditionalGbkAsGbkWhereUtf8WouldGiveOtherScripts) {
  const char* const words[] = {
      "訊",
      "號",
      "訊號",
      "輸",
      "請輸入",
      "計算",
      "變數",
      "該處",
      "見",
      "記錄",
      "話",
      "還",
      "請見記錄",
      "訊號變了",
      "計 v2",
      "x 輸 y",
      "還記得該處嗎",
      "請輸入訊號還是變數",
      "v1.0: 訊號計算",
      "輸入\r\n計算\r\n",
      "信号",
      "请输入",
      "计算 v2",
      "还记得该处吗",
  };
  for (const char* word : words) {
    EXPECT_EQ(GuessTextEncoding(Gb(word)), TextEncoding::kGbk) << "GBK " << word;
    EXPECT_EQ(GuessTextEncoding(word), TextEncoding::kUtf8) << "UTF-8 " << word;
  }
}

// Short UTF-8 lines of a file tree, a table or a formula: their bytes are also GBK, but of rare
// ideographs, where UTF-8 reads drawing characters and Greek letters among common ones.
TEST(GuessTextEncoding, ReadsShortUtf8WithSymbolsAsUtf8) {
  for (const char* line : {"├─文档", "│名称│值│", "└─README.md", "α射线", "├── 说明.txt\n└── 图片",
                           "β衰变", "温度 ≥ 30℃"}) {
    EXPECT_EQ(GuessTextEncoding(line), TextEncoding::kUtf8) << line;
  }
}

// Characters whose two GBK bytes are a Latin-1 sign or letter in UTF-8: alone, or beside
// another such character, they are the ideographs; inside a Latin word, the letters.
TEST(GuessTextEncoding, ReadsGbkThatPassesForLatinUtf8AsGbk) {
  for (const char* word : {"聽", "脫脫", "膩膩", "聽說", "路"}) {
    EXPECT_EQ(GuessTextEncoding(Gb(word)), TextEncoding::kGbk) << word;
  }
  for (const char* word : {"Ångström", "José Müller", "10\u00A0km"}) {
    EXPECT_EQ(GuessTextEncoding(word), TextEncoding::kUtf8) << word;
  }
}

// BIG5 is also GBK byte for byte, of rare and private-use characters where BIG5 reads common
// ones; a single character that both read as common is in doubt, and the guess says so.
TEST(GuessTextEncoding, ReadsBig5WhereGbkWouldGiveRareCharacters) {
  const std::string big5_words[] = {
      "\xBB\xA1\xA9\xFA\xA4\x46\xB8\xCC\xAD\xB1",              // 說明了裡面
      "\xC1\x63\xC5\xE9\xA4\xA4\xA4\xE5",                      // 繁體中文
      "\xB3\x6F\xAC\x4F\xA4\x40\xAD\xD3\xB4\xFA\xB8\xD5\r\n",  // 這是一個測試
  };
  for (const std::string& bytes : big5_words) {
    const EncodingGuess guess = WeighTextEncodings(bytes);
    EXPECT_EQ(guess.encoding, TextEncoding::kBig5) << bytes;
    EXPECT_EQ(guess.rival, std::nullopt) << bytes;
  }
  const EncodingGuess one = WeighTextEncodings("\xBC\xC6");  // BIG5 數, GBK 计
  EXPECT_EQ(one.encoding, TextEncoding::kGbk);
  EXPECT_EQ(one.rival, TextEncoding::kBig5);
  EXPECT_EQ(WeighTextEncodings(Gb("今天的会议记录")).rival, std::nullopt);
}

// UTF-16 without a byte-order mark: Chinese characters, with ASCII, CR LF as 0D 00 0A 00, and
// units whose bytes are all below 0x80.
TEST(GuessTextEncoding, ReadsUtf16WithoutAMarkByItsUnits) {
  const struct {
    std::string bytes;
    TextEncoding expected;
  } cases[] = {
      {std::string("-N\x87\x65\r\0\n\0", 8), TextEncoding::kUtf16Le},  // 中文 CR LF
      {std::string("N-e\x87\0\r\0\n", 8), TextEncoding::kUtf16Be},     // 中文 CR LF
      {std::string("\xAA\x8A\x0E\x66", 4), TextEncoding::kUtf16Le},    // 說明
      {std::string("\x8A\xAA\x66\x0E", 4), TextEncoding::kUtf16Be},    // 說明
      {std::string("\x00N\x0BP\r\0\n\0", 8), TextEncoding::kUtf16Le},  // 一個 CR LF
      {std::string("\x09g\0N*NagX\0", 10), TextEncoding::kUtf16Le},    // 有一个条X
  };
  for (const auto& c : cases) EXPECT_EQ(GuessTextEncoding(c.bytes), c.expected) << c.bytes;
}

}  // namespace
}  // namespace vev::text
