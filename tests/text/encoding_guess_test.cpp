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

}  // namespace
}  // namespace vev::text
