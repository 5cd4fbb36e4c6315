// vev export and export-book on a classic and a strong book: UTF-8 with LF unless asked
// otherwise, Markdown, HTML and a folder of text files, all readable by their owner only.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "cli/run_vev.h"
#include "text/gb_codec.h"

namespace vev::cli::testing {
namespace {

// Permission bits alone, with the file type masked off, or -1 when stat fails, so a missing file
// can't pass for any expected mode.
int ModeOf(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 0777) : -1;
}

// Every test runs on both kinds of book. Record 1 has plain text and an info line; record 2 has
// characters that file names, Markdown or HTML treat specially.
class ExportCommands : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    if (GetParam()) {
      ASSERT_TRUE(MakeQuickStrongBook(Book(), "pw"));
    } else {
      // Here standard input carries the password. Run() gets it from a command instead, because
      // "add -" reads the record's text from standard input.
      ASSERT_EQ(RunVev({"new", Book(), "--password-stdin"}, "pw\n").status, 0);
    }
    ASSERT_EQ(Run({"add", Book(), "-", "--title", "日记"}, "第一段\n\n第二段\n").status, 0);
    ASSERT_EQ(Run({"add", Book(), "-", "--title", "a/b <c>"}, "x < y & *z*\nnext line\n").status,
              0);
    ASSERT_EQ(Run({"set", Book(), "1", "--info", "雨天"}).status, 0);
  }

  std::string Book() const { return folder_.Path("notes.vev"); }
  VevRun Run(std::vector<std::string> args, std::string input = {}) {
    args.push_back("--password-command");
    args.push_back("echo pw");
    return RunVev(args, std::move(input));
  }

  TempFolder folder_;
};

TEST_P(ExportCommands, ARecordIsExportedAsUtf8WithLfUnlessAskedOtherwise) {
  const std::string out = folder_.Path("out.txt");
  ASSERT_EQ(Run({"export", Book(), "1", out}).status, 0);
  EXPECT_EQ(folder_.Read("out.txt"), "第一段\n\n第二段\n");
  EXPECT_EQ(ModeOf(out), 0600);
  // out.txt is left from the first export, so this one and the next pass --force.
  ASSERT_EQ(Run({"export", Book(), "1", out, "--crlf", "--force"}).status, 0);
  EXPECT_EQ(folder_.Read("out.txt"), "第一段\r\n\r\n第二段\r\n");
  // No --crlf is given, yet CRLF is expected: asking for gbk changes the line ends too.
  ASSERT_EQ(Run({"export", Book(), "1", out, "--encoding", "gbk", "--force"}).status, 0);
  EXPECT_EQ(folder_.Read("out.txt"), text::BytesFromUtf8("第一段\r\n\r\n第二段\r\n"));
}

TEST_P(ExportCommands, MarkdownHasAHeadingPerRecordAndFencesTextMarkdownWouldChange) {
  VevRun run = Run({"export-book", Book(), folder_.Path("book.md")});
  ASSERT_EQ(run.status, 0) << run.err;
  // The top heading is the book's file name without its extension. Title 2 has its angle brackets
  // escaped, while its text goes unchanged into a fence.
  EXPECT_EQ(folder_.Read("book.md"),
            "# notes\n\n## 日记\n\n*雨天*\n\n第一段\n\n第二段\n\n## a/b \\<c\\>\n\n"
            "```text\nx < y & *z*\nnext line\n```\n");
  EXPECT_EQ(ModeOf(folder_.Path("book.md")), 0600);
}

TEST_P(ExportCommands, HtmlIsOneFileWithContentsAndEscapedText) {
  // The name ends in .out, which tells no format, so --format has to.
  ASSERT_EQ(Run({"export-book", Book(), folder_.Path("book.out"), "--format", "html"}).status, 0);
  const std::string html = folder_.Read("book.out");
  for (const char* part :
       {"<meta charset=\"utf-8\">", "<li><a href=\"#r1\">日记</a></li>",
        "<li><a href=\"#r2\">a/b &lt;c&gt;</a></li>", "<p class=\"info\">雨天</p>",
        "<pre>x &lt; y &amp; *z*\nnext line\n</pre>", "<section id=\"r2\">"}) {
    EXPECT_NE(html.find(part), std::string::npos) << part << "\n" << html;
  }
  EXPECT_EQ(ModeOf(folder_.Path("book.out")), 0600);
}

TEST_P(ExportCommands, TextFilesGoToANewPrivateFolderNamedByNumberAndTitle) {
  const std::string out = folder_.Path("texts");
  ASSERT_EQ(Run({"export-book", Book(), out, "--format", "txt"}).status, 0);
  EXPECT_EQ(ModeOf(out), 0700);
  EXPECT_EQ(folder_.Read("texts/001 日记.txt"), "第一段\n\n第二段\n");
  // The slash would start a subfolder, so it becomes an underscore; numbers are padded to three
  // digits.
  EXPECT_EQ(folder_.Read("texts/002 a_b <c>.txt"), "x < y & *z*\nnext line\n");
  EXPECT_EQ(ModeOf(out + "/001 日记.txt"), 0600);
  // The folder exists by now, hence --force, and gbk brings CRLF here as well.
  ASSERT_EQ(
      Run({"export-book", Book(), out, "--format", "txt", "--encoding", "gbk", "--force"}).status,
      0);
  EXPECT_EQ(folder_.Read("texts/001 日记.txt"), text::BytesFromUtf8("第一段\r\n\r\n第二段\r\n"));
}

TEST_P(ExportCommands, RefusalsWriteNothing) {
  folder_.Write("kept.md", "kept");
  VevRun exists = Run({"export-book", Book(), folder_.Path("kept.md")});
  EXPECT_EQ(exists.status, 1);
  EXPECT_EQ(folder_.Read("kept.md"), "kept");
  // RunVev is called directly to give a wrong password, which Run() can't do.
  EXPECT_EQ(
      RunVev({"export-book", Book(), folder_.Path("a.md"), "--password-command", "echo no"}).status,
      2);
  // No --format is given and .pdf names none, so this is status 2, like gbk for Markdown below.
  EXPECT_EQ(Run({"export-book", Book(), folder_.Path("a.pdf")}).status, 2);
  EXPECT_EQ(Run({"export-book", Book(), folder_.Path("a.md"), "--encoding", "gbk"}).status, 2);
  // A target ending in .vev is refused even though the format is valid.
  EXPECT_EQ(Run({"export-book", Book(), folder_.Path("other.vev"), "--format", "md"}).status, 1);
  // The book has two records, so number 3 doesn't exist.
  EXPECT_EQ(Run({"export", Book(), "3", folder_.Path("a.md")}).status, 1);
  for (const char* name : {"a.md", "a.pdf", "other.vev"}) {
    EXPECT_EQ(folder_.Read(name), "<missing>") << name;
  }
}

// Bool() yields false, then true, giving test names that end in /Classic and /Strong.
INSTANTIATE_TEST_SUITE_P(ClassicAndStrong, ExportCommands, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Strong" : "Classic"; });

}  // namespace
}  // namespace vev::cli::testing
