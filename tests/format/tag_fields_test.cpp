/*
 * Fixes how fields of the form <NAME>value are found, read, replaced and added within one line. A
 * value counts only when a "<" follows it, which is why lines end in "<>", and the reading and
 * setting functions share that rule. The setters change the string in place, so the tests give
 * them a fresh copy and often read the result back.
 */
#include "format/tag_fields.h"

#include <gtest/gtest.h>

#include <string>

#include "format/book_layout.h"

namespace vev::format {
namespace {

TEST(TagFields, CharOffsetCountsFromStartAndIsZeroAtStartOrWhenMissing) {
  // The start position counts from 1 while the result is a distance from it. From position 1 of
  // "ab<" the bracket is 2 further on; from position 3 it is 0 away, the same answer as for a
  // missing character, so callers cannot tell the two apart.
  EXPECT_EQ(CharOffset('<', "", 1), 0u);
  EXPECT_EQ(CharOffset('<', "ab<", 4), 0u);  // start beyond the end
  EXPECT_EQ(CharOffset('<', "ab<", 3), 0u);  // c stands at start itself
  EXPECT_EQ(CharOffset('<', "ab<", 1), 2u);
  EXPECT_EQ(CharOffset('<', "ab<d<", 2), 1u);
  EXPECT_EQ(CharOffset('<', "abcd", 1), 0u);
}

struct GetCase {
  const char* what;
  std::string line;
  std::string name;
  std::string value;
};

// The name is matched with both its brackets, which keeps CAP apart from CAPMAXLEN. A ">" inside a
// value is plain data; only "<" ends it.
TEST(TagFields, GetValueReadsUpToTheNextBracket) {
  const GetCase cases[] = {
      {"empty line", "", "CAP", ""},
      {"plain field", "<CAP>AB<TYPE>SRC<>", "CAP", "AB"},
      {"middle field", "<CAP>AB<TYPE>SRC<>", "TYPE", "SRC"},
      {"empty value", "<CAP><TYPE>SRC<>", "CAP", ""},
      {"missing field", "<CAP>AB<>", "INF", ""},
      {"CAP never matches CAPMAXLEN", "<CAPMAXLEN>64<>", "CAP", ""},
      {"CAP found after CAPMAXLEN", "<CAPMAXLEN>64<CAP>X<>", "CAP", "X"},
      {"names are case sensitive", "<cap>AB<>", "CAP", ""},
      {"first of two same names wins", "<CAP>A<CAP>B<>", "CAP", "A"},
      {"value without a following bracket reads empty", "<CAP>AB<MARK>12", "MARK", ""},
      {"tag at the very end", "<CAP>AB<MARK>", "MARK", ""},
      {"bytes kept as they are", "<INF>\xB0\xA1>x<>", "INF", "\xB0\xA1>x"},
  };
  for (const GetCase& c : cases) {
    EXPECT_EQ(GetTagValue(c.line, c.name), c.value) << c.what;
  }
}

TEST(TagFields, ReplaceChangesEveryOccurrenceWithoutRescanning) {
  std::string line = "<A>1<B>x<A>1<>";
  // What is searched for is the name, the old value and the "<" after it; both A fields match, as
  // B stands between them.
  ReplaceTagValue(line, "A", "1", "2");
  EXPECT_EQ(line, "<A>2<B>x<A>2<>");

  // Adjacent fields share their "<": the second occurrence overlaps the first and stays.
  line = "<A>1<A>1<A>1<>";
  // The first match uses up the "<" that opens the second field, so the search goes on behind it
  // and next matches the third.
  ReplaceTagValue(line, "A", "1", "2");
  EXPECT_EQ(line, "<A>2<A>1<A>2<>");

  // The inserted text would match the pattern again; it must not be scanned.
  line = "<A>x<>";
  ReplaceTagValue(line, "A", "x", "<A>x");
  EXPECT_EQ(line, "<A><A>x<>");

  line = "<A>x<>";
  // The old value must match too: the field holds x, so asking for y changes nothing.
  ReplaceTagValue(line, "A", "y", "z");
  EXPECT_EQ(line, "<A>x<>");
}

struct SetCase {
  const char* what;
  std::string line;
  std::string name;
  std::string value;
  std::string result;
};

TEST(TagFields, SetValueFollowsTheContract) {
  // The first field of the name supplies the old value, and later fields change only if they hold
  // that same value: with ON first, a second ON becomes OFF but a YES stays. Where the first field
  // is missing or has no "<" after it, the line stays as it was.
  const SetCase cases[] = {
      {"INF goes between INF and WRAP", NewRecordHeader("AB", "SRC"), "INF", "C0FFEE",
       "<CAP>AB<TYPE>SRC<INF>C0FFEE<WRAP>YES<MARK>1<>"},
      {"MARK keeps the terminator", NewRecordHeader("AB", "SRC"), "MARK", "42",
       "<CAP>AB<TYPE>SRC<INF><WRAP>YES<MARK>42<>"},
      {"empty value leaves the name next to the next field", "<CAP>AB<TYPE>SRC<>", "CAP", "",
       "<CAP><TYPE>SRC<>"},
      {"a missing field is never added", "<CAP>AB<>", "INF", "X", "<CAP>AB<>"},
      {"a field with no bracket after it stays", "<CAP>AB<MARK>12", "MARK", "5", "<CAP>AB<MARK>12"},
      {"other case is not found", "<wrap>ON<>", "WRAP", "OFF", "<wrap>ON<>"},
      {"CAP leaves CAPMAXLEN alone", "<CAPMAXLEN>AB<CAP>AB<>", "CAP", "CD",
       "<CAPMAXLEN>AB<CAP>CD<>"},
      {"later same field with same value changes too", "<W>ON<X>1<W>ON<>", "W", "OFF",
       "<W>OFF<X>1<W>OFF<>"},
      {"later same field with other value stays", "<W>ON<X>1<W>YES<>", "W", "OFF",
       "<W>OFF<X>1<W>YES<>"},
  };
  for (const SetCase& c : cases) {
    std::string line = c.line;
    SetTagValue(line, c.name, c.value);
    EXPECT_EQ(line, c.result) << c.what;
  }
}

TEST(TagFields, SetIntWritesPlainDecimal) {
  // The smallest value is written as -2147483647 - 1 because 2147483648 does not fit a 32-bit int
  // before the minus is applied.
  const std::pair<std::int32_t, const char*> cases[] = {{0, "<M>0<>"},
                                                        {7, "<M>7<>"},
                                                        {-15, "<M>-15<>"},
                                                        {2147483647, "<M>2147483647<>"},
                                                        {-2147483647 - 1, "<M>-2147483648<>"}};
  for (const auto& [n, expected] : cases) {
    std::string line = "<M>1<>";
    SetTagInt(line, "M", n);
    EXPECT_EQ(line, expected) << n;
    EXPECT_EQ(GetTagInt(line, "M"), n);
  }
}

TEST(TagFields, GetIntReadsSigned32BitDecimalOrZero) {
  // Signs and leading zeros are accepted, but spaces, letters or a sign without digits make the
  // whole value unreadable. One past either end of the range gives nullopt and is neither clamped
  // nor wrapped.
  const std::pair<const char*, std::optional<std::int32_t>> cases[] = {
      {"<M>123<>", 123},
      {"<M>-45<>", -45},
      {"<M>+5<>", 5},
      {"<M>-0<>", 0},
      {"<M>007<>", 7},
      {"<M>2147483647<>", 2147483647},
      {"<M>-2147483648<>", -2147483647 - 1},
      {"<M>2147483648<>", std::nullopt},
      {"<M>-2147483649<>", std::nullopt},
      {"<M>99999999999999999999999<>", std::nullopt},
      {"<M><>", std::nullopt},
      {"<X>5<>", std::nullopt},
      {"<M>12", std::nullopt},  // no bracket after the value: empty
      {"<M>1 2<>", std::nullopt},
      {"<M>12a<>", std::nullopt},
      {"<M> 12<>", std::nullopt},
      {"<M>12 <>", std::nullopt},
      {"<M>-<>", std::nullopt},
      {"<M>+-1<>", std::nullopt},
      {"<M>0x10<>", std::nullopt},
  };
  for (const auto& [line, expected] : cases) {
    EXPECT_EQ(ParseTagInt(line, "M"), expected) << line;
    // GetTagInt turns an unreadable or missing value into 0, so code that must tell it from a
    // stored 0 needs ParseTagInt.
    EXPECT_EQ(GetTagInt(line, "M"), expected.value_or(0)) << line;
  }
}

// PutTagValue adds what SetTagValue would leave out: a field lines of older versions lack.
TEST(TagFields, PutTagValueSetsOrAddsBeforeTheClosingField) {
  const struct {
    const char* line;
    const char* put;
  } cases[] = {
      {"<A>1<B>2<>", "<A>1<B>9<>"},  // present: replaced in place
      {"<A>1<>", "<A>1<B>9<>"},      // missing: added before the closing field
      {"<A>1", "<A>1<B>9<>"},        // no closing field: added with one
      {"<A>1<B>2", "<A>1<B>9<>"},    // a value no "<" follows: replaced, then closed
      {"", "<B>9<>"},                // an empty line
      {"<AB>1<>", "<AB>1<B>9<>"},    // a name that merely ends with it is another field
  };
  for (const auto& c : cases) {
    std::string line = c.line;
    PutTagValue(line, "B", "9");
    EXPECT_EQ(line, c.put) << c.line;
    // Reading back works only if a "<" follows the value, so this also proves that the closing
    // field was added where the line lacked one.
    EXPECT_EQ(GetTagValue(line, "B"), "9") << c.line;
  }
}

}  // namespace
}  // namespace vev::format
