/*
 * Runs the functions that read, write, create, list and remove book files on real files, in a
 * temporary folder of each test's own. Files are set up and checked mainly with the fixture's
 * WriteFile and ReadFile, so a fault in the tested reader cannot hide one in the writer. Lines
 * read are compared with format::SplitLines of the same bytes.
 */
#include "engine/book_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "book_fixture.h"

namespace vev::engine {
namespace {

using testing::ReadFile;
using testing::TempFolder;
using testing::WriteFile;

// 4194304 bytes. The cases below place their breaks around this offset; with reads of another size
// they would still pass but no longer fall on an edge.
constexpr std::size_t kChunk = 4 << 20;

// Reading splits as it goes; a break pair, a lone CR or a NUL that falls on the edge of a read
// must give the same lines as splitting the whole file at once.
TEST(BookFile, ReadingSplitsLikeTheWholeFileAcrossReadEdges) {
  using namespace std::string_literals;
  struct Case {
    const char* name;
    // A std::string, because the case with a NUL would end at that byte as a plain C string.
    std::string around_edge;
  };
  const Case cases[] = {
      {"CR LF across the edge", "a\r\nb"s},       {"CR CR across the edge", "a\r\rb"s},
      {"LF CR across the edge", "a\n\rb"s},       {"lone CR at the edge", "a\rbc"s},
      {"NUL just after the edge", "ab\0cd\r\n"s},
  };
  TempFolder dir;
  for (const Case& c : cases) {
    // With two bytes left before the edge, "a\r\nb" puts 'a' and CR at the end of the first read
    // and LF at the start of the second.
    std::string bytes(kChunk - 2, 'x');
    bytes[100] = '\n';
    bytes += c.around_edge;
    bytes += "tail\r\nend";
    const std::string path = dir.path() + "b.vev";
    WriteFile(path, bytes);
    format::Lines lines;
    ASSERT_TRUE(ReadBookLines(path, lines)) << c.name;
    EXPECT_EQ(lines, format::SplitLines(bytes)) << c.name;
  }
  // Here the CR is the last byte of both the read and the file, so no byte follows to show whether
  // it begins a pair.
  const std::string ends_in_cr = std::string(kChunk - 1, 'x') + "\r";
  WriteFile(dir.path() + "cr.vev", ends_in_cr);
  format::Lines lines;
  ASSERT_TRUE(ReadBookLines(dir.path() + "cr.vev", lines));
  EXPECT_EQ(lines, format::SplitLines(ends_in_cr));
}

TEST(BookFile, ReadingAMissingFileOrAFolderFails) {
  TempFolder dir;
  // Starts with a line in it, to show that a failed read empties the list.
  format::Lines lines{"old"};
  EXPECT_FALSE(ReadBookLines(dir.path() + "none.vev", lines));
  EXPECT_TRUE(lines.empty());
  EXPECT_FALSE(ReadWholeFile(dir.path()).has_value());
}

TEST(BookFile, WritingReplacesTheFileKeepingItsPermissions) {
  TempFolder dir;
  const std::string path = dir.path() + "b.vev";
  // 28 bytes against the 14 written next, so a file overwritten without being cut would show its
  // old tail.
  WriteFile(path, "old content that is longer\r\n");
  // 0640 differs from the 0644 a new file commonly gets, so a replacement that does not copy the
  // mode is noticed.
  ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
  ASSERT_TRUE(WriteBookLines(path, {"one", "", "three"}));
  EXPECT_EQ(ReadFile(path), "one\r\n\r\nthree\r\n");
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1)
      << "no temporary file stays behind";
}

TEST(BookFile, WritingThroughASymbolicLinkReplacesItsTarget) {
  TempFolder dir;
  const std::string target = dir.path() + "real.vev";
  const std::string link = dir.path() + "link.vev";
  WriteFile(target, "old\r\n");
  // Renaming a new file onto the link's own path would turn the link into a plain file. The checks
  // ask for both the link kept and its target changed.
  std::filesystem::create_symlink(target, link);
  ASSERT_TRUE(WriteWholeFile(link, "new"));
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_EQ(ReadFile(target), "new");
}

TEST(BookFile, WritingIntoAMissingFolderOrOverAReadOnlyFileFails) {
  TempFolder dir;
  EXPECT_FALSE(WriteWholeFile(dir.path() + "gone/b.vev", "x"));
  EXPECT_FALSE(WriteBookLines(dir.path() + "gone/b.vev", {"x"}));
  const std::string path = dir.path() + "b.vev";
  WriteFile(path, "kept\r\n");
  // The folder stays writable, so a rename could still replace the file; the refusal has to come
  // from the file's own mode.
  ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
  EXPECT_FALSE(WriteBookLines(path, {"x"}));
  EXPECT_EQ(ReadFile(path), "kept\r\n");
}

TEST(BookFile, CreatingRefusesAnExistingFile) {
  TempFolder dir;
  const std::string path = dir.path() + "b.vev";
  EXPECT_EQ(CreateNewFile(path, "first\r\n"), CreateOutcome::kCreated);
  EXPECT_EQ(CreateNewFile(path, "second\r\n"), CreateOutcome::kExists);
  EXPECT_EQ(ReadFile(path), "first\r\n");
  EXPECT_EQ(CreateNewFile(dir.path() + "gone/b.vev", "x"), CreateOutcome::kFailed);
}

TEST(BookFile, ListingTakesBookFilesSortedAndSkipsFolders) {
  TempFolder dir;
  // Only the last ending counts: "a.b.vev" is listed and "c.vev.bak" is not. A leading dot does
  // not hide a file.
  for (const char* name : {"b.vev", "a.b.vev", "notes.txt", "c.vev.bak", ".hidden.vev"}) {
    WriteFile(dir.path() + name, "");
  }
  std::filesystem::create_directory(dir.path() + "x.vev");
  EXPECT_EQ(ListBookFiles(dir.path()),
            (std::vector<std::string>{".hidden.vev", "a.b.vev", "b.vev"}));
  EXPECT_TRUE(ListBookFiles(dir.path() + "missing/").empty());
}

TEST(BookFile, RemovingAFileThatIsNotThereFails) {
  TempFolder dir;
  WriteFile(dir.path() + "b.vev", "");
  EXPECT_TRUE(RemoveFile(dir.path() + "b.vev"));
  EXPECT_FALSE(RemoveFile(dir.path() + "b.vev"));
}

}  // namespace
}  // namespace vev::engine
