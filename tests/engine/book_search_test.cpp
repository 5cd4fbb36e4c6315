// Finding text in every record of the open book.
#include "engine/book_search.h"

#include <random>

#include "book_fixture.h"
#include "format/book_layout.h"
#include "format/tag_fields.h"

namespace vev::engine::testing {
namespace {

using Search = EngineTest;

// The test sources are UTF-8 and the records hold GBK, so the pattern is converted first;
// otherwise Chinese text would never match.
text::FindPattern Pattern(std::string_view utf8, text::FindOptions options = {}) {
  return text::FindPattern(Gbk(utf8), options);
}

// The snapshot is taken at the call, so each search sees the book as it is then, including an edit
// not yet saved.
BookSearchResult SearchAll(const RecordPresenter& records, std::string_view utf8,
                           SearchControl control = {}) {
  return SearchBook(records.SearchSnapshot(), Pattern(utf8), std::move(control));
}

TEST_F(Search, FindsTitlesInformationAndBodyLinesInRecordOrder) {
  OpenBook({{Gbk("苹果"), "no match here"},
            {"B", Gbk("第一行\r\n有苹果\r\n\r\n苹果和苹果"), "YES", Gbk("苹果信息")}});
  const BookSearchResult result = SearchAll(session.records, "苹果");
  ASSERT_EQ(result.hits.size(), 5u);
  EXPECT_FALSE(result.cancelled);
  EXPECT_FALSE(result.truncated);
  const SearchHit& title = result.hits[0];
  EXPECT_EQ(title.record, 0u);
  EXPECT_EQ(title.field, HitField::kTitle);
  EXPECT_EQ(title.line, 0u);
  EXPECT_EQ(title.excerpt, Gbk("苹果"));
  EXPECT_EQ(result.hits[1].field, HitField::kInfo);
  EXPECT_EQ(result.hits[1].record, 1u);
  const SearchHit& second_line = result.hits[2];
  EXPECT_EQ(second_line.field, HitField::kBody);
  EXPECT_EQ(second_line.line, 2u);
  // Each Chinese character takes two bytes: 6 for the first line, 2 for CR LF and 2 for 有 make 10.
  // The excerpt starts with its line, at 8.
  EXPECT_EQ(second_line.offset, 10u);  // 第一行 CR LF 有
  EXPECT_EQ(second_line.length, 4u);
  EXPECT_EQ(second_line.excerpt, Gbk("有苹果"));
  EXPECT_EQ(second_line.excerpt_offset, 8u);
  EXPECT_EQ(result.hits[3].line, 4u);
  EXPECT_EQ(result.hits[4].line, 4u);
  // 苹果 takes 4 bytes and 和 takes 2, so the second match begins 6 bytes into the line.
  EXPECT_EQ(result.hits[4].offset - result.hits[4].line_offset, 6u);
}

TEST_F(Search, CountsLinesAtCrLfLoneCrAndLoneLf) {
  OpenBook({{"A", "x\ry\nx\r\n\nx"}});
  std::vector<std::size_t> lines;
  for (const SearchHit& hit : SearchAll(session.records, "x").hits) lines.push_back(hit.line);
  EXPECT_EQ(lines, (std::vector<std::size_t>{1, 3, 5}));
}

// Random texts of short and long lines under every kind of break, searched for patterns that
// occur several times a line, hold a break, or start at one: each line holding a match is
// reported once, with the number and bytes the matches' own lines have.
TEST(LinesWithMatches, AgreeWithTheLinesOfEveryMatch) {
  // A fixed seed gives the same texts on every run, so a failure can be repeated.
  std::mt19937 rng(3);
  const char* const pieces[] = {
      "a", "b", "ab", "\r", "\n", "\r\n", "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbb"};
  for (const std::string_view word : {"a", "ab", "b\nb", "\na", "\r"}) {
    const text::FindPattern pattern(word, {});
    for (int round = 0; round < 300; ++round) {
      std::string text;
      // Between 0 and 39 pieces, so the empty text occurs too. A CR piece followed by an LF piece
      // also forms a CR LF.
      for (std::size_t n = rng() % 40; n > 0; --n) text += pieces[rng() % std::size(pieces)];
      std::vector<std::pair<std::size_t, std::string_view>> expected;
      std::vector<SearchHit> hits;
      FindInText(text, pattern, 0, HitField::kBody, hits);
      for (const SearchHit& hit : hits) {
        // Hits come in text order, so those of one line stand together and comparing with the last
        // entry is enough to keep one per line.
        if (!expected.empty() && expected.back().first == hit.line) continue;
        expected.emplace_back(hit.line,
                              std::string_view(text).substr(hit.line_offset, hit.line_length));
      }
      std::vector<std::pair<std::size_t, std::string_view>> reported;
      ForEachLineWithMatch(text, pattern, [&](std::size_t line, std::string_view bytes) {
        reported.emplace_back(line, bytes);
      });
      ASSERT_EQ(reported, expected) << word << " in " << text;
    }
  }
}

TEST_F(Search, ReadsAPendingEdit) {
  OpenBook({{"A", "old text"}, {"B", "old"}});
  port.editor_text = "new text";
  session.records.MemoSourceChange();
  const BookSearchResult result = SearchAll(session.records, "new");
  ASSERT_EQ(result.hits.size(), 1u);
  EXPECT_EQ(result.hits[0].record, 0u);
  // B's body is just "old", so a hit here could only come from A's replaced text.
  EXPECT_TRUE(SearchAll(session.records, "old text").hits.empty());
}

TEST_F(Search, SkipsTheBodiesOfEmbeddedBooks) {
  OpenBook({{"A", "text"}});
  BookSnapshot book = session.records.SearchSnapshot();
  std::string header(book.lines[format::HeaderLineOf(0)]);
  // The tag is set in the snapshot, because the record was built as a plain one. The word searched
  // for occurs only in its body, so a single hit would mean that the body was read.
  format::SetTagValue(header, "TYPE", "BOOK");
  book.lines.Set(format::HeaderLineOf(0), std::move(header));
  EXPECT_TRUE(SearchBook(std::move(book), Pattern("text"), {}).hits.empty());
}

TEST_F(Search, LongLinesGiveAPieceAroundTheMatch) {
  const std::string before(300, 'a');
  // The line is 2 + 300 + 1 + 300 = 603 bytes long with the match at offset 302, far from both
  // ends. It is also the whole body, so offsets in the line and in the body are the same.
  const std::string line = Gbk("中") + before + "X" + std::string(300, 'b');
  OpenBook({{"A", line}});
  const BookSearchResult result = SearchAll(session.records, "x");
  ASSERT_EQ(result.hits.size(), 1u);
  const SearchHit& hit = result.hits[0];
  EXPECT_EQ(hit.line_length, line.size());
  EXPECT_LT(hit.excerpt.size(), 250u);
  EXPECT_EQ(line.substr(hit.excerpt_offset, hit.excerpt.size()), hit.excerpt);
  EXPECT_LE(hit.excerpt_offset, hit.offset);
  EXPECT_GE(hit.excerpt_offset + hit.excerpt.size(), hit.offset + hit.length);
}

TEST_F(Search, StopsAtTheLimitAndWhenCancelled) {
  OpenBook({{"A", "xxxx"}, {"B", "xx"}});
  SearchControl limited;
  // The book holds six matches, four of them in A, so the search has to stop in the middle of a
  // record.
  limited.max_hits = 3;
  const BookSearchResult truncated = SearchAll(session.records, "x", limited);
  EXPECT_EQ(truncated.hits.size(), 3u);
  EXPECT_TRUE(truncated.truncated);

  SearchControl cancelled;
  // Cancelled from the very first time it is asked, so no hit may be reported.
  cancelled.cancelled = [] { return true; };
  const BookSearchResult stopped = SearchAll(session.records, "x", cancelled);
  EXPECT_TRUE(stopped.cancelled);
  EXPECT_TRUE(stopped.hits.empty());
}

TEST_F(Search, ReportsProgressUpToTheWholeBook) {
  OpenBook({{"A", "a"}, {"B", "b"}, {"C", "c"}});
  std::vector<std::size_t> done;
  SearchControl control;
  control.progress = [&](std::size_t n, std::size_t total) {
    EXPECT_EQ(total, 3u);
    done.push_back(n);
  };
  (void)SearchAll(session.records, "a", control);
  ASSERT_FALSE(done.empty());
  // Progress counts records, and the last report must reach the total even though only A matches.
  EXPECT_EQ(done.back(), 3u);
}

TEST_F(Search, NothingWithoutAVerifiedBook) {
  // No book is opened here, so the snapshot is empty, and searching it gives an empty result
  // rather than an error.
  EXPECT_TRUE(session.records.SearchSnapshot().titles.empty());
  EXPECT_TRUE(SearchAll(session.records, "a").hits.empty());
}

}  // namespace
}  // namespace vev::engine::testing
