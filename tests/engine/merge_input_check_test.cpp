// A classic book about to be merged must be whole; a strong one's seal has seen to it already.
#include "engine/merge_input_check.h"

#include <gtest/gtest.h>

#include <string>

#include "book_fixture.h"
#include "format/book_layout.h"
#include "format/line_list.h"

namespace vev::engine::testing {
namespace {

TEST(MergeInputCheck, AClassicBookCutShortOrWithTextOtherThanHexIsRefused) {
  const std::string book =
      format::JoinLines(MakeBookLines("", {{"A", "one"}, {"B", "two"}, {"C", "three"}}));
  // Each search starts one past the hit before, so this is the offset where the third record's
  // header begins; the text line of the second ends just before it.
  const std::size_t third_title =
      book.find("<CAP>", book.find("<CAP>", book.find("<CAP>") + 1) + 1);
  const struct {
    const char* what;
    // Counting back from the third title, two bytes are CR LF and the two before them the text's
    // last hex pair. Cutting at minus 3 therefore leaves an odd digit, and at minus 5 a line
    // without its end.
    std::string bytes;
    MergeInputFault fault;
    // Zero-based, so the damaged second text is record 1. Compared for kNotHex alone; the 0 in the
    // other rows is a filler.
    std::size_t record;
  } kCases[] = {
      {"whole", book, MergeInputFault::kNone, 0},
      {"whole with LF line ends", std::string(book).replace(book.size() - 2, 2, "\n"),
       MergeInputFault::kNone, 0},
      {"cut in the middle of a text", book.substr(0, third_title - 5), MergeInputFault::kCutShort,
       0},
      {"cut in the middle of a title", book.substr(0, third_title + 8), MergeInputFault::kCutShort,
       0},
      {"cut between CR and LF: every line is whole", book.substr(0, book.size() - 1),
       MergeInputFault::kNone, 0},
      {"a NUL ends the lines early", std::string(book).insert(third_title, 1, '\0'),
       MergeInputFault::kCutShort, 0},
      {"lower-case hexadecimal",
       book.substr(0, third_title - 4) + "ab\r\n" + book.substr(third_title),
       MergeInputFault::kNotHex, 1},
      {"half a pair", book.substr(0, third_title - 3) + "\r\n" + book.substr(third_title),
       MergeInputFault::kNotHex, 1},
  };
  for (const auto& c : kCases) {
    const MergeInputCheck check = CheckMergeInput(c.bytes);
    EXPECT_EQ(check.fault, c.fault) << c.what;
    if (c.fault == MergeInputFault::kNotHex) EXPECT_EQ(check.record, c.record) << c.what;
  }
}

TEST(MergeInputCheck, AStrongBookAndAFileGoneAreLeftToTheirOwnChecks) {
  // A header alone, without its line end.
  EXPECT_EQ(CheckMergeInput(format::NewStrongBookHeader({})).fault, MergeInputFault::kNone);
  // A path that cannot be read has a fault of its own, apart from those for damaged contents.
  EXPECT_EQ(CheckMergeInputFile("/nonexistent/book.vev").fault, MergeInputFault::kUnreadable);
}

}  // namespace
}  // namespace vev::engine::testing
