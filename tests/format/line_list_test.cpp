/*
 * Checks how bytes are split into lines and joined again, how Lines shares storage, and how little
 * heap it needs. SplitLines yields lines that are views into one buffer, while changed or added
 * lines are held on their own, and copies share both kinds. Random texts are compared with
 * ReferenceSplit, a plain byte loop, and the counting code is compared with SplitLines in turn.
 * Several tests compare data pointers, since equal contents alone would not show that nothing was
 * copied.
 */
#include "format/line_list.h"

#include <gtest/gtest.h>
#include <malloc.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

namespace vev::format {
namespace {

using namespace std::string_literals;
using namespace std::string_view_literals;

struct SplitCase {
  const char* what;
  std::string bytes;
  Lines lines;
};

// A break ends a line rather than separating two, so a final break adds nothing, yet a lone break
// is one empty line. CR LF counts as one break, but LF CR as two. The first NUL ends the text.
TEST(LineList, SplitsEveryKindOfBreak) {
  const SplitCase cases[] = {
      {"empty file", "", {}},
      {"one line without break", "abc", {"abc"}},
      {"final CR LF adds no line", "abc\r\n", {"abc"}},
      {"final lone LF adds no line", "abc\n", {"abc"}},
      {"final lone CR adds no line", "abc\r", {"abc"}},
      {"only a break is one empty line", "\r\n", {""}},
      {"CR LF", "a\r\nb\r\nc\r\n", {"a", "b", "c"}},
      {"LF only", "a\nb\nc\n", {"a", "b", "c"}},
      {"CR only", "a\rb\rc\r", {"a", "b", "c"}},
      {"mixed, last without break", "a\r\nb\nc\rd", {"a", "b", "c", "d"}},
      {"CR CR encloses an empty line", "a\r\rb", {"a", "", "b"}},
      {"LF LF encloses an empty line", "a\n\nb", {"a", "", "b"}},
      {"LF CR encloses an empty line", "a\n\rb", {"a", "", "b"}},
      {"extra empty line at the end", "h\r\nr\r\n\r\n", {"h", "r", ""}},
      {"text ends at the first NUL", "a\r\nb\0c\r\nd"s, {"a", "b"}},
      {"NUL right after a break", "a\r\n\0b"s, {"a"}},
      {"NUL first is an empty file", "\0abc"s, {}},
      {"high bytes stay as they are", "\xB0\xA1\r\n\xFF"s, {"\xB0\xA1", "\xFF"}},
  };
  for (const SplitCase& c : cases) {
    EXPECT_EQ(SplitLines(c.bytes), c.lines) << c.what;
  }
  // A default string_view has a null data pointer, unlike the empty string in the table above.
  EXPECT_TRUE(SplitLines(std::string_view()).empty());
}

TEST(LineList, JoinWritesCrLfAfterEveryLineTheLastIncluded) {
  EXPECT_EQ(JoinLines({}), "");
  EXPECT_EQ(JoinLines({""}), "\r\n");
  EXPECT_EQ(JoinLines({"a", "", "b"}), "a\r\n\r\nb\r\n");
}

TEST(LineList, FileWithOtherBreaksIsWrittenBackWithCrLf) {
  // The kind of break is not remembered: LF, CR and a missing final break all come back as CR LF,
  // so only a file already in that form survives byte for byte.
  EXPECT_EQ(JoinLines(SplitLines("a\nb\rc")), "a\r\nb\r\nc\r\n");
  const std::string crlf = "<A>1<>\r\nx\r\n\r\n";
  EXPECT_EQ(JoinLines(SplitLines(crlf)), crlf);
}

TEST(LineList, LongFileWithOneKindOfBreakSplitsCompletely) {
  // A CR far away from many LFs must neither be missed nor split lines early.
  std::string bytes;
  for (int i = 0; i < 1000; ++i) bytes += "line\n";
  bytes += "last\rtail";
  Lines lines = SplitLines(bytes);
  // The thousand LF lines, then "last" ended by the lone CR, then "tail" with no break.
  ASSERT_EQ(lines.size(), 1002u);
  EXPECT_EQ(lines[999], "line");
  EXPECT_EQ(lines[1000], "last");
  EXPECT_EQ(lines[1001], "tail");
}

// The lines as the rules say, one byte at a time: what the fast scan must agree with.
std::vector<std::string> ReferenceSplit(std::string_view bytes) {
  // Without a NUL, find gives npos and substr keeps the whole text.
  bytes = bytes.substr(0, bytes.find('\0'));
  std::vector<std::string> lines;
  std::string line;
  // True while the current line has bytes but no break yet. It tells an unfinished last line,
  // which counts, from the nothing that follows a final break, which does not.
  bool open = false;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] != '\r' && bytes[i] != '\n') {
      line += bytes[i];
      open = true;
      continue;
    }
    lines.push_back(line);
    line.clear();
    open = false;
    // Skips the LF of a CR LF pair; otherwise "a\r\nb" would give an extra empty line.
    if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
  }
  if (open) lines.push_back(line);
  return lines;
}

// Breaks and NULs at every offset within and across the scan's 16- and 64-byte steps.
TEST(LineList, SplitAgreesWithTheRulesAtEveryOffset) {
  // A fixed seed makes a failure repeat with the same size and round, which the assertion prints.
  std::mt19937 rng(5);
  for (std::size_t size : {0u, 1u, 15u, 16u, 17u, 63u, 64u, 65u, 200u, 1000u}) {
    for (int round = 0; round < 40; ++round) {
      std::string bytes(size, 'x');
      const std::size_t stops = rng() % 6;
      // The size check keeps the modulo below from dividing by zero for the empty text.
      for (std::size_t k = 0; k < stops && size > 0; ++k) {
        const char kinds[] = {'\r', '\n', '\n', '\r', '\0'};
        // The NUL, last in the list, can be drawn only in every eighth round. It ends the text and
        // so hides all breaks after it; more of them would leave less of the scan tested.
        bytes[rng() % size] = kinds[rng() % (round % 8 == 0 ? 5 : 4)];
      }
      const Lines lines = SplitLines(bytes);
      const std::vector<std::string> expected = ReferenceSplit(bytes);
      // Must stop here on a mismatch, because the loop below indexes expected by the positions of
      // lines.
      ASSERT_EQ(lines.size(), expected.size()) << size << " " << round;
      for (std::size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(lines[i], expected[i]);
    }
  }
}

TEST(LineList, LinesAreViewsIntoOneBufferAndAChangeMovesNoOtherLine) {
  Lines lines = SplitLines("header\r\nbody one\r\nbody two\r\n");
  const char* buffer_start = lines[0].data();
  // "header" and its CR LF take 8 bytes, and "body one" with its break 10 more, hence the 18
  // below.
  EXPECT_EQ(lines[1].data(), buffer_start + 8) << "one buffer, no copy per line";
  lines.Set(1, "changed");
  lines.push_back("added");
  EXPECT_EQ(lines[0].data(), buffer_start);
  EXPECT_EQ(lines[2].data(), buffer_start + 18);
  EXPECT_EQ(lines, (Lines{"header", "changed", "body two", "added"}));
  // The swap gives header, added, body two, changed, and erasing the first leaves the other three.
  // This moves lines held on their own past one that lies in the buffer.
  lines.Swap(1, 3);
  lines.Erase(0);
  EXPECT_EQ(lines, (Lines{"added", "body two", "changed"}));
  lines.pop_back();
  lines.emplace_back();
  EXPECT_EQ(lines, (Lines{"added", "body two", ""}));
}

// A copy shares even the lines held on their own (a save copies the book's lines while its
// largest record may be one of them), and keeps them when the original changes or goes.
TEST(LineList, ACopyKeepsItsLinesWhenTheOriginalChanges) {
  Lines original = SplitLines("a\nb\n");
  original.Set(1, "changed");
  const Lines copy = original;
  EXPECT_EQ(copy[1].data(), original[1].data()) << "not copied";
  // Held by pointer so that the original can be destroyed before the copy is read; the copy must
  // keep the bytes alive.
  auto gone = std::make_unique<Lines>(Lines::Secret());
  gone->push_back("held by a secret copy too");
  const Lines kept = *gone;
  gone.reset();
  EXPECT_EQ(kept, (Lines{"held by a secret copy too"})) << "wiped while still held";
  original.Set(1, "again");
  original.Set(0, "new");
  EXPECT_EQ(copy, (Lines{"a", "changed"}));
  EXPECT_EQ(original, (Lines{"new", "again"}));
}

// Lines put together from another's (a recovery file applied to the book read) share its buffer
// where they lie in it, and say so run by run.
TEST(LineList, LinesAppendedFromAnotherShareItsBufferWhereTheyLieInIt) {
  Lines source = SplitLines("zero\none\ntwo\nthree\nfour\n");
  source.Set(2, "changed");
  Lines lines;
  lines.push_back("first");
  lines.AppendFrom(source, 3, 2);
  lines.AppendFrom(source, 0, 3);
  EXPECT_EQ(lines, (Lines{"first", "three", "four", "zero", "one", "changed"}));
  EXPECT_TRUE(lines.SharesIndexWith(source));
  EXPECT_EQ(lines[1].data(), source[3].data()) << "not copied";
  EXPECT_EQ(lines[5].data(), source[2].data()) << "a line held on its own is shared";
  const auto runs = lines.Runs();
  ASSERT_EQ(runs.size(), 4u);
  EXPECT_FALSE(runs[0].from_index);
  EXPECT_TRUE(runs[1].from_index && runs[1].at == 1 && runs[1].count == 2 &&
              runs[1].index_line == 3);
  EXPECT_TRUE(runs[2].from_index && runs[2].at == 3 && runs[2].count == 2 &&
              runs[2].index_line == 0);
  EXPECT_FALSE(runs[3].from_index);
  // The same text split anew has a buffer of its own, so sharing goes by storage and not by
  // content.
  EXPECT_FALSE(lines.SharesIndexWith(SplitLines("zero\n")));
}

TEST(LineList, CountAndFirstLineFollowTheSplittingRules) {
  for (std::string_view bytes : {""sv, "a"sv, "a\r\n"sv, "\r\n"sv, "a\r\rb"sv, "a\n\rb\r"sv,
                                 "x\0y\n"sv, "h\r\nr\r\n\r\n"sv, "\n\n\n"sv}) {
    EXPECT_EQ(CountLines(bytes), SplitLines(bytes).size()) << bytes;
    // Counted in two pieces cut anywhere, a CR LF or a NUL at the cut included.
    for (std::size_t cut = 0; cut <= bytes.size(); ++cut) {
      // The counter must carry state between pieces. For "a\r\n" cut at 2, the LF opening the
      // second piece belongs to the CR before it and adds no line; after a NUL in the first piece,
      // the second adds nothing.
      LineCounter counter;
      counter.Add(bytes.substr(0, cut));
      counter.Add(bytes.substr(cut));
      EXPECT_EQ(counter.Count(), SplitLines(bytes).size()) << bytes << " cut at " << cut;
    }
  }
  EXPECT_EQ(FirstLine("<KEYHASH>1<>\r\nrest"), "<KEYHASH>1<>");
  EXPECT_EQ(FirstLine("only"), "only");
  EXPECT_EQ(FirstLine("a\0b"sv), "a");
}

// Heap bytes in use now (AddressSanitizer keeps its own accounts: nothing to read there).
std::size_t HeapInUse() {
  return mallinfo2().uordblks;
}

TEST(LineList, ManyShortLinesOrTextsCostLessThanAByteEachBesideTheirBytes) {
#ifdef __SANITIZE_ADDRESS__
  GTEST_SKIP() << "the sanitizer's allocator keeps no mallinfo accounts";
#endif
  constexpr std::size_t kCount = 1'000'000;
  std::string breaks;
  for (std::size_t i = 0; i < kCount; ++i) breaks += "\r\n";
  // Taken after the input string is built, so its growth is not charged to the lines.
  const std::size_t before = HeapInUse();
  {
    const Lines lines = SplitLines(breaks);  // its buffer comes straight from the system
    ASSERT_EQ(lines.size(), kCount);
    // At most 250,000 bytes for a million lines, a quarter byte each, so an index with even one
    // byte per line fails. The subtraction is unsigned: heap use below the baseline would wrap and
    // fail too.
    EXPECT_LT(HeapInUse() - before, kCount / 4) << "index of empty lines";
  }
  {
    PackedLinesBuilder builder;
    // Even positions are empty and odd ones hold one byte, so the texts total 500,000 bytes and
    // their ends cannot be worked out from a fixed length.
    for (std::size_t i = 0; i < kCount; ++i) builder.Add(i % 2 == 0 ? "" : "t");
    const Lines texts = builder.Finish();
    ASSERT_EQ(texts.size(), kCount);
    EXPECT_EQ(texts[kCount - 1], "t");
    EXPECT_LT(HeapInUse() - before, kCount) << "short texts laid end to end";
  }
}

}  // namespace
}  // namespace vev::format
