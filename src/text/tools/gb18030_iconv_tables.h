#pragma once

#include <vector>

#include "text/gb18030_layout.h"

namespace vev::text::gb18030 {

// The tables of gb18030_tables.h built from one-character iconv calls (about 150,000 of them):
// what the generator writes and what the test compares the compiled tables with.
struct IconvTables {
  std::vector<char32_t> two_byte;
  std::vector<char32_t> four_bmp;
  std::vector<Packed> bmp_encode;
  std::vector<SupplementaryEntry> supplementary;  // sorted by code point
};

// False when iconv has no GB18030 converter.
[[nodiscard]] bool BuildTablesWithIconv(IconvTables& tables);

}  // namespace vev::text::gb18030
