#pragma once

#include <cstddef>

#include "text/gb18030_layout.h"

// The GB18030 mapping as the build machine's iconv sees it, kept only where decoding and encoding
// agree. Written at build time by tools/gen_gb18030_tables, so a start builds nothing.
namespace vev::text::gb18030 {

// Code point of lead (0x81..0xFE) and trail (0x40..0xFE) at (lead - 0x81) * kTrailCount +
// trail - 0x40; kNone where the pair is no character.
extern const char32_t kTwoByte[kTwoByteCount];
// Code point of four-byte sequence number i (leads 0x81..0x84); kNone where none.
extern const char32_t kFourBmp[kFourBmpCount];
// Packed sequence of each BMP code point; 0 where none decodes back to it.
extern const Packed kBmpEncode[kBmpCount];
// Sorted by code point.
extern const SupplementaryEntry kSupplementary[];
extern const std::size_t kSupplementaryCount;

}  // namespace vev::text::gb18030
