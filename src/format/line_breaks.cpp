/*
 * Finds the next line break by comparing sixteen bytes at once where SSE2 is there, and byte by
 * byte for what is left.
 */
#include "format/line_breaks.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vev::format {

std::size_t FindBreak(std::string_view bytes, std::size_t from) {
  const char* const begin = bytes.data();
  const std::size_t size = bytes.size();
  std::size_t i = from;
#if defined(__SSE2__)
  const __m128i cr = _mm_set1_epi8('\r');
  const __m128i lf = _mm_set1_epi8('\n');
  for (; i + 16 <= size; i += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(begin + i));
    const auto mask = static_cast<unsigned>(
        _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(v, lf))));
    // Bit k of mask stands for byte i + k, so the lowest set bit is the first break.
    if (mask != 0) return i + static_cast<std::size_t>(__builtin_ctz(mask));
  }
#endif
  for (; i < size; ++i) {
    if (begin[i] == '\r' || begin[i] == '\n') return i;
  }
  return size;
}

}  // namespace vev::format
