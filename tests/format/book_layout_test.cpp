/*
 * Fixes the line layout of a book and the exact bytes of newly made headers. The headers are also
 * read back through the tag functions, so the code that builds them and the code that parses them
 * must agree on names and brackets.
 */
#include "format/book_layout.h"

#include <gtest/gtest.h>

#include "format/field_names.h"
#include "format/tag_fields.h"

namespace vev::format {
namespace {

TEST(BookLayout, RecordsMapToTwoLinesAfterTheHeader) {
  EXPECT_EQ(HeaderLineOf(0), 1u);
  EXPECT_EQ(BodyLineOf(0), 2u);
  EXPECT_EQ(HeaderLineOf(3), 7u);
  EXPECT_EQ(BodyLineOf(3), 8u);
  EXPECT_EQ(RecordCountOf(0), 0u);
  EXPECT_EQ(RecordCountOf(1), 0u);
  EXPECT_EQ(RecordCountOf(4), 2u);  // the second record has no body
  EXPECT_EQ(RecordCountOf(5), 2u);
}

TEST(BookLayout, NewBookHeaderIsTheExactLine) {
  const std::string hash = "0123456789ABCDEF0123456789ABCDEF";
  std::string line = NewBookHeader(hash);
  EXPECT_EQ(line,
            "<FILETYPE>VEV<TITLE><EMDCODE>HEX16<ENCALGO>HASH16MID8MSEQ<HASHALGO>FASTHASH16"
            "<KEYHASH>0123456789ABCDEF0123456789ABCDEF<CAPMAXLEN>128<>");
  EXPECT_EQ(GetTagValue(line, kKeyHashTag), hash);
  EXPECT_EQ(ParseTagInt(line, kCapMaxLenTag), kDefaultCapMaxLen);
}

TEST(BookLayout, NewRecordHeaderIsTheExactLine) {
  std::string line = NewRecordHeader("ABCD", kTypeTxt);
  // INF is present though empty because setting a tag value never adds a missing field; without it
  // here, info could not be stored that way later.
  EXPECT_EQ(line, "<CAP>ABCD<TYPE>TXT<INF><WRAP>YES<MARK>1<>");
  EXPECT_EQ(GetTagValue(line, kCapTag), "ABCD");
  EXPECT_EQ(GetTagValue(line, kInfTag), "");
  EXPECT_EQ(GetTagInt(line, kMarkTag), 1);
}

}  // namespace
}  // namespace vev::format
