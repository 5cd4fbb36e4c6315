// Our reading of OpenCC's tables against OpenCC itself, on chosen texts and on texts made of
// random runs of phrases, parts of phrases and other characters.
#include "text/dictionary_converter.h"

#include <gtest/gtest.h>

// After GoogleTest, which it builds on.
#include <opencc/opencc.h>
#include <rapidcheck.h>
#include <rapidcheck/gtest.h>

#include <algorithm>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "text/opencc_tables.h"

namespace vev::text {
namespace {

struct Configuration {
  const char* config;
  const char* phrases;
};

void PrintTo(const Configuration& c, std::ostream* os) {
  *os << c.config;
}

constexpr Configuration kConfigurations[] = {
    {"s2t.json", "STPhrases.ocd2"},
    {"t2s.json", "TSPhrases.ocd2"},
};

class DictionaryConverterTest : public testing::TestWithParam<Configuration> {
 protected:
  void SetUp() override {
    try {
      opencc_ = std::make_unique<opencc::SimpleConverter>(GetParam().config);
    } catch (...) {
      GTEST_SKIP() << "OpenCC data is not installed";
    }
    ours_ = DictionaryConverter::FromConfig(GetParam().config);
    ASSERT_NE(ours_, nullptr);
  }

  std::string Expected(const std::string& text) const {
    return opencc_->Convert(text.data(), text.size());
  }

  std::unique_ptr<opencc::SimpleConverter> opencc_;
  std::unique_ptr<const DictionaryConverter> ours_;
};

TEST_P(DictionaryConverterTest, ConvertsChosenTextsAsOpenCCDoes) {
  const std::string texts[] = {
      "",
      "plain ASCII\r\n\tno change\n",
      "头发面条简体中文，里面。说明了这个问题",
      "他的头发很长，我们一起吃面条。\r\n中文测试的一行文字，用来量度读写与显示的速度。\n",
      "頭髮麵條說明了裡面包含",
      "一个人一个一",                                          // phrases that overlap
      "\xF0\xA0\x80\x80\xF0\x9F\x98\x80汉字\xF4\x8F\xBC\x81",  // beyond the BMP, private use
      "发",
      "发发发发发",
      "\xC2\xA9\xE2\x80\x94后来",
  };
  for (const std::string& text : texts) EXPECT_EQ(ours_->Convert(text), Expected(text)) << text;
}

// Texts made of phrases of the table, their first and last characters, and other characters
// between them, so that phrases overlap, run into each other and break off.
std::size_t FirstCharLength(const std::string& utf8) {
  const auto lead = static_cast<unsigned char>(utf8[0]);
  const std::size_t n = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
  return std::min(utf8.size(), n);
}

TEST_P(DictionaryConverterTest, ConvertsRandomRunsOfPhrasesAsOpenCCDoes) {
  std::vector<std::string> words;
  ForEachTableEntry(GetParam().phrases, [&](std::string_view key, const std::vector<std::string>&) {
    words.emplace_back(key);
  });
  ASSERT_FALSE(words.empty());
  const std::vector<std::string> others = {
      "a", "\n", "\r\n", "，", "的", "\xF0\x9F\x98\x80", "\xF4\x8F\xBC\x81"};
  const auto piece = rc::gen::oneOf(
      rc::gen::elementOf(words),
      rc::gen::map(rc::gen::elementOf(words),
                   [](const std::string& w) { return w.substr(0, FirstCharLength(w)); }),
      rc::gen::map(rc::gen::elementOf(words),
                   [](const std::string& w) { return w.substr(FirstCharLength(w)); }),
      rc::gen::elementOf(others));
  EXPECT_TRUE(rc::check([&] {
    const std::vector<std::string> pieces = *rc::gen::container<std::vector<std::string>>(piece);
    std::string text;
    for (const std::string& p : pieces) text += p;
    RC_ASSERT(ours_->Convert(text) == Expected(text));
  }));
}

INSTANTIATE_TEST_SUITE_P(BothDirections, DictionaryConverterTest,
                         testing::ValuesIn(kConfigurations),
                         [](const testing::TestParamInfo<Configuration>& info) {
                           return std::string(info.param.config[0] == 's' ? "ToTraditional"
                                                                          : "ToSimplified");
                         });

}  // namespace
}  // namespace vev::text
