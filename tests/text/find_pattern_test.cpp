/*
 * Checks a search over GBK text that compares whole characters, not bytes, and reports matches as
 * byte offset and length. Tables of hand-written cases go through one helper that holds FindAll
 * and FindFirst to the same answer, and random texts are compared with a naive matcher written
 * here. The fixture's tests cover simplified and traditional forms and are skipped when there is
 * no variant data.
 */
#include "text/find_pattern.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "text/gb_codec.h"

namespace vev::text {
namespace {

using namespace std::string_literals;

// The expected results rest on the defaults ignoring case and matching variants: with kDefault,
// "abc" finds "ABC" and "12" finds full-width digits.
constexpr FindOptions kDefault{};
constexpr FindOptions kCase{.case_sensitive = true, .variants = true};
constexpr FindOptions kExact{.case_sensitive = true, .variants = false};
// Turning variants off keeps the widths apart but still folds case within a width: A3 C1 finds A3
// E1, while "12" does not find A3 B1 A3 B2.
constexpr FindOptions kNoVariants{.case_sensitive = false, .variants = false};

struct Case {
  const char* what;
  std::string pattern;  // GBK
  std::string text;     // GBK
  FindOptions options;
  // Offset and length count bytes of the text, so the length follows the text's form: "ABC" found
  // in full-width letters is {0, 6}, not {0, 3}.
  std::vector<TextMatch> expected;
};

void ExpectCases(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    const FindPattern pattern(c.pattern, c.options);
    EXPECT_EQ(pattern.FindAll(c.text), c.expected) << c.what;
    // The same pattern object serves both searches, so this also shows that one search does not
    // disturb the next.
    const std::optional<TextMatch> first = pattern.FindFirst(c.text);
    // front() on an empty vector is undefined, so rows without a match take their own branch.
    if (c.expected.empty()) {
      EXPECT_FALSE(first) << c.what;
    } else {
      EXPECT_EQ(first, c.expected.front()) << c.what;
    }
  }
}

TEST(FindPattern, MatchesWholeCharactersWithCaseAndWidthRules) {
  // In "aab" against "aaab" the try at 0 fails on the third a, and the match begins at 1. The
  // four-byte row splits its literal before "0" because \x39 directly followed by 0 would be read
  // as one longer hex escape.
  ExpectCases({
      {"letters without regard to case", "abc", "xABCx", kDefault, {{1, 3}}},
      {"case-sensitive", "abc", "xABCx abc", kCase, {{6, 3}}},
      {"full-width letters as ASCII", "ABC", "\xA3\xC1\xA3\xC2\xA3\xC3", kDefault, {{0, 6}}},
      {"full-width lower case, any case", "\xA3\xE1\xA3\xE2", "xAB", kDefault, {{1, 2}}},
      {"full-width, case-sensitive", "\xA3\xE1", "A a", kCase, {{2, 1}}},
      {"full-width digits", "12", "\xA3\xB1\xA3\xB2", kDefault, {{0, 4}}},
      {"full-width only with variants", "12", "\xA3\xB1\xA3\xB2", kNoVariants, {}},
      {"full-width letters fold case without variants",
       "\xA3\xC1",
       "\xA3\xE1",
       kNoVariants,
       {{0, 2}}},
      {"exact", "aB", "ab AB aB", kExact, {{6, 2}}},
      {"'@' is no trail byte of 81 40", "@", "\x81\x40@\x81\x40", kDefault, {{2, 1}}},
      {"'\\' is no trail byte of 81 5C", "\\", "\x81\x5C\\", kDefault, {{2, 1}}},
      {"a two-byte character is no pair of halves", "\x40\x81", "\x81\x40\x81\x40", kDefault, {}},
      {"digits inside a four-byte character",
       "0",
       "\x81\x39\xEE\x39"
       "0",
       kDefault,
       {{4, 1}}},
      {"four-byte characters", "\x81\x39\xEE\x39", "a\x81\x39\xEE\x39", kDefault, {{1, 4}}},
      {"a stray lead byte matches itself only", "\x81", "\x81\x40\x81", kDefault, {{2, 1}}},
      {"empty pattern", "", "abc", kDefault, {}},
      {"pattern longer than text", "abcd", "abc", kDefault, {}},
      {"empty text", "a", "", kDefault, {}},
      {"at the start and the end", "ab", "abxab", kDefault, {{0, 2}, {3, 2}}},
      {"whole text", "\xCD\xB7", "\xCD\xB7", kDefault, {{0, 2}}},
      {"matches do not overlap", "aa", "aaaaa", kDefault, {{0, 2}, {2, 2}}},
      {"a failed start is read again", "aab", "aaab", kDefault, {{1, 3}}},
      {"end of a CR LF line", "b", "ab\r\nb\r\n", kDefault, {{1, 1}, {4, 1}}},
      {"across a CR LF", "b\r\nc", "ab\r\ncd", kDefault, {{1, 4}}},
  });
}

// The plainest reading of the rules: at every character boundary, compare the keys of the
// characters that follow with the pattern's; take the match and go on after it.
std::vector<TextMatch> Reference(std::string_view pattern, std::string_view text,
                                 FindOptions options) {
  const CharFold& fold = CharFold::Get();
  const auto keys_of = [&](std::string_view s) {
    std::vector<std::pair<char32_t, std::size_t>> keys;  // key and the character's offset
    for (std::size_t i = 0; i < s.size();) {
      const GbChar c = CharAt(s, i);
      keys.emplace_back(fold.Key(c.code_point, options), i);
      i += c.length;
    }
    // The extra entry holds the end offset, so a match that reaches the end still has a next
    // offset to subtract: "ab" at offset 3 of "abxab" gets length 5 - 3 = 2. Its key is not
    // compared, because the loops below stop before it.
    keys.emplace_back(0, s.size());
    return keys;
  };
  const auto wanted = keys_of(pattern);
  const auto have = keys_of(text);
  const std::size_t m = wanted.size() - 1;
  std::vector<TextMatch> matches;
  // With m == 0 every start would match and i += m would not advance, so the loop would not end.
  if (m == 0) return matches;
  for (std::size_t i = 0; i + m < have.size();) {
    std::size_t k = 0;
    while (k < m && have[i + k].first == wanted[k].first) ++k;
    if (k == m) {
      matches.push_back({have[i].second, have[i + m].second - have[i].second});
      i += m;
    } else {
      ++i;
    }
  }
  return matches;
}

// Random texts of characters that are easy to confuse: letters in both cases and widths, lead
// and trail bytes that pair up differently, four-byte sequences and stray bytes.
TEST(FindPattern, FindsWhatThePlainestReadingFinds) {
  const std::vector<std::string> pieces = {"a",
                                           "A",
                                           "b",
                                           "\xA3\xC1",
                                           "\xA3\xE1",
                                           "@",
                                           "0",
                                           "\r\n",
                                           " ",
                                           "\x81",
                                           "\x81\x40",
                                           "\x81\x30\x81\x30",
                                           "\x81\x39\xEE\x39",
                                           "\xCD\xB7",
                                           "\xEE\x5E",
                                           "\xB7\xA2",
                                           "\xF3\x8C",
                                           "\xB0\x6C",
                                           "\xFE",
                                           "\x40\x81",
                                           "\x90\x30\x81\x30"};
  // The seed is fixed and the numbers are reduced with %, not with a library distribution, so the
  // same texts come up on each run and a failure can be repeated.
  std::mt19937 rng(916);
  const auto random_text = [&](std::size_t pieces_wanted) {
    std::string s;
    // Pieces are joined without regard to character boundaries, so new characters arise at the
    // seams: a lone 81 followed by "@" reads as the single character 81 40.
    for (std::size_t i = 0; i < pieces_wanted; ++i) s += pieces[rng() % pieces.size()];
    return s;
  };
  const FindOptions all_options[] = {kDefault, kCase, kExact, kNoVariants};
  for (int round = 0; round < 3000; ++round) {
    const std::string text = random_text(rng() % 40);
    // A pattern has one to three pieces and so is not empty, while the text may be.
    const std::string pattern = random_text(1 + rng() % 3);
    // Cycling by round gives each of the four option sets 750 of the 3000 rounds.
    const FindOptions options = all_options[round % 4];
    ASSERT_EQ(FindPattern(pattern, options).FindAll(text), Reference(pattern, text, options))
        << testing::PrintToString(pattern) << " in " << testing::PrintToString(text);
  }
}

class FindVariants : public testing::Test {
 protected:
  void SetUp() override {
    // GTEST_SKIP in SetUp keeps the test body from running, so a machine without the tables
    // reports skipped tests, not failures.
    if (CharFold::Get().VariantCount() == 0) GTEST_SKIP() << "OpenCC's tables are not installed";
  }
};

TEST_F(FindVariants, SimplifiedAndTraditionalFindEachOther) {
  const std::string hair = "\xCD\xB7\xB7\xA2";              // 头发
  const std::string hair_traditional = "\xEE\x5E\xF3\x8C";  // 頭髮
  const std::string after = "\xE1\xE1";                     // 後
  const std::string queen = "\xBA\xF3";                     // 后
  const std::string issue = "\xB0\x6C";                     // 發
  // The kCase row shows that case sensitivity leaves variants on. In the row with variants off,
  // the traditional form fills bytes 0 to 3 unmatched, so the only match is the simplified one at
  // 4.
  ExpectCases({
      {"头发 finds 頭髮", hair, "x" + hair_traditional, kDefault, {{1, 4}}},
      {"頭髮 finds 头发", hair_traditional, hair + "x", kDefault, {{0, 4}}},
      {"後 finds 后", after, queen + after, kCase, {{0, 2}, {2, 2}}},
      {"发 finds 發 and 髮", "\xB7\xA2", issue + "\xF3\x8C", kDefault, {{0, 2}, {2, 2}}},
      {"里 finds 裡 and 裏", "\xC0\xEF", "\xD1\x65\xD1\x59", kDefault, {{0, 2}, {2, 2}}},
      {"off: only the same form", hair, hair_traditional + hair, kNoVariants, {{4, 4}}},
      {"different characters stay apart", hair, "\xCD\xB7\xB0\xD7", kDefault, {}},
  });
}

// Every candidate form of OpenCC's tables counts, not only the first: 复 is 復, 複 and 覆.
TEST_F(FindVariants, EveryCandidateFormFindsTheOthers) {
  const char* const pairs[][2] = {
      {"了", "瞭"}, {"着", "著"}, {"复", "覆"}, {"复", "複"},     {"借", "藉"},
      {"只", "祇"}, {"只", "衹"}, {"只", "隻"}, {"了解", "瞭解"}, {"干", "乾"},
  };
  for (const auto& [a, b] : pairs) {
    // The two characters before b take two bytes each, which puts the match at offset 4. The
    // length can be taken from the searched word because both forms of a pair encode to the same
    // number of bytes.
    const std::string text = BytesFromUtf8(std::string("如需") + b + "這些");
    const std::string word = BytesFromUtf8(a);
    EXPECT_EQ(FindPattern(word, kDefault).FindAll(text), (std::vector<TextMatch>{{4, word.size()}}))
        << a << " in " << b;
  }
  // The counterpart to the pairs: folding must not merge characters that are no variants of each
  // other.
  EXPECT_TRUE(FindPattern(BytesFromUtf8("了"), kDefault).FindAll(BytesFromUtf8("子")).empty());
}

TEST_F(FindVariants, FoldsOneCharacterToOneSoOffsetsStayInTheText) {
  const FindPattern pattern("\xBA\xF3", kDefault);  // 后
  const std::string text = "ab\r\n\xE1\xE1\xE1\xE1";
  // "ab" and the line break fill bytes 0 to 3, so the two characters lie at 4 and 6. Offsets must
  // refer to the text as given, not to a folded copy.
  EXPECT_EQ(pattern.FindAll(text), (std::vector<TextMatch>{{4, 2}, {6, 2}}));
}

}  // namespace
}  // namespace vev::text
