// Writes the C++ source of the GB18030 tables (gb18030_tables.h) to the file named by its
// argument. Run by the build, so the program itself never builds them.
#include <cinttypes>
#include <cstdio>
#include <vector>

#include "text/tools/gb18030_iconv_tables.h"

namespace {

using vev::text::gb18030::IconvTables;

template <typename T>
void WriteArray(std::FILE* out, const char* declaration, const std::vector<T>& values) {
  std::fprintf(out, "%s = {", declaration);
  for (std::size_t i = 0; i < values.size(); ++i) {
    std::fprintf(out, "%s0x%" PRIX32 "u,", i % 12 == 0 ? "\n" : "",
                 static_cast<std::uint32_t>(values[i]));
  }
  std::fprintf(out, "\n};\n");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTPUT.cpp\n", argv[0]);
    return 2;
  }
  IconvTables tables;
  if (!vev::text::gb18030::BuildTablesWithIconv(tables)) {
    std::fprintf(stderr, "iconv has no GB18030 converter\n");
    return 1;
  }
  std::FILE* out = std::fopen(argv[1], "w");
  if (out == nullptr) return 1;
  std::fprintf(out,
               "// Written by gen_gb18030_tables from iconv's GB18030 converter; do not edit.\n"
               "#include \"text/gb18030_tables.h\"\n\nnamespace vev::text::gb18030 {\n\n");
  WriteArray(out, "const char32_t kTwoByte[kTwoByteCount]", tables.two_byte);
  WriteArray(out, "const char32_t kFourBmp[kFourBmpCount]", tables.four_bmp);
  WriteArray(out, "const Packed kBmpEncode[kBmpCount]", tables.bmp_encode);
  std::fprintf(out, "const SupplementaryEntry kSupplementary[] = {");
  for (const auto& entry : tables.supplementary) {
    std::fprintf(out, "\n{0x%" PRIX32 "u, 0x%" PRIX32 "u},", static_cast<std::uint32_t>(entry.cp),
                 entry.packed);
  }
  // An empty array is not C++; a sentinel past every code point keeps the search simple.
  std::fprintf(
      out,
      "\n{0xFFFFFFFFu, 0u},\n};\n"
      "const std::size_t kSupplementaryCount = %zu;\n\n}  // namespace vev::text::gb18030\n",
      tables.supplementary.size());
  return std::fclose(out) == 0 ? 0 : 1;
}
