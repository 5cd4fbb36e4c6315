/*
 * Checks the text made from a book for export, without writing any file. The tests build a
 * BookExport by hand, pass it to MarkdownOf or TextFilesOf, or give bytes to TextIn, and compare
 * the strings returned. Record texts are converted from UTF-8 first where they hold Chinese.
 */
#include "engine/book_export.h"

#include <gtest/gtest.h>

#include <string>

#include "text/gb_codec.h"

namespace vev::engine {
namespace {

BookExport OneRecord(const std::string& utf8_text) {
  return {"b", {{"t", "", text::BytesFromUtf8(utf8_text), true}}};
}

// The text after the record's heading in the Markdown export.
std::string MarkdownBody(const std::string& utf8_text) {
  const std::string md = MarkdownOf(OneRecord(utf8_text), false);
  // The heading with its blank line, "## t\n\n", is six bytes long, so the body starts six past
  // its beginning.
  return md.substr(md.find("## t\n\n") + 6);
}

TEST(BookExport, MarkdownFencesOnlyTextItWouldShowOtherwise) {
  struct Case {
    const char* text;
    bool fenced;
  };
  // Two adjacent lines would run together in one Markdown paragraph and need a fence, while a
  // blank line between them does not. "2024年" starts with digits but is no list item.
  const Case cases[] = {
      {"一段\n\n另一段\n", false},
      {"one line", false},
      {"两行\n相连\n", true},
      {"# 不是标题\n", true},
      {"- 不是列表\n", true},
      {"1. 不是编号\n", true},
      {"    缩进\n", true},
      {"a *b* c\n", true},
      {"<b>\n", true},
      {"x_y\n", true},
      {"> 引用\n", true},
      {"2024年\n", false},
  };
  for (const Case& c : cases) {
    const std::string body = MarkdownBody(c.text);
    EXPECT_EQ(body.starts_with("```text\n"), c.fenced) << c.text << "\n" << body;
  }
  // A fence is longer than any run of backticks in the text.
  EXPECT_TRUE(MarkdownBody("a ``` b\n").starts_with("````text\n"));
}

TEST(BookExport, TextFormsTurnEveryLineBreakIntoTheirs) {
  // CR LF counts as one break, and a lone CR or LF as one each.
  const std::string gbk = text::BytesFromUtf8("甲\r\n乙\r丙\n丁");
  EXPECT_EQ(TextIn(gbk, TextForm::kUtf8Lf), "甲\n乙\n丙\n丁");
  EXPECT_EQ(TextIn(gbk, TextForm::kUtf8CrLf), "甲\r\n乙\r\n丙\r\n丁");
  EXPECT_EQ(TextIn(gbk, TextForm::kGbkCrLf), text::BytesFromUtf8("甲\r\n乙\r\n丙\r\n丁"));
}

TEST(BookExport, TextFileNamesAreSafeAndNumberedInOrder) {
  BookExport book{"b", {}};
  // In order: a slash, leading dots, no title at all, and a control character.
  for (const char* title : {"a/b", "..hidden", "", "x\x01y"}) {
    book.records.push_back({title, "", "t", true});
  }
  book.records.push_back({"book", "", "", false});
  const std::vector<ExportedFile> files = TextFilesOf(book, TextForm::kUtf8Lf);
  ASSERT_EQ(files.size(), 4u) << "a record holding a book gives no file";
  EXPECT_EQ(files[0].name, "001 a_b.txt");
  EXPECT_EQ(files[1].name, "002 hidden.txt");
  EXPECT_EQ(files[2].name, "003.txt");
  EXPECT_EQ(files[3].name, "004 x_y.txt");
}

}  // namespace
}  // namespace vev::engine
