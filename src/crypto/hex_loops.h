#pragma once

// The raw loops of the hexadecimal codec, shared by hex16.cpp and the fused deciphering sweep in
// mseq.cpp. Not part of the public interface. The bulk goes sixteen bytes at a time in SSE2, which
// every x86-64 processor has: left to the compiler these loops stay scalar at -O2. The scalar
// form does the tail and the processors without SSE2.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vev::crypto::detail {

using Byte = std::uint8_t;

// '0'..'9' count c - 48 and every other byte c - 55 (mod 256), so lower-case and out-of-range
// characters decode to a defined byte instead of being rejected.
inline Byte DigitValue(Byte c) {
  return static_cast<Byte>(static_cast<Byte>(c - '0') < 10 ? c - 48 : c - 55);
}

inline Byte DigitOf(Byte v) {
  return static_cast<Byte>(v + (v < 10 ? '0' : 'A' - 10));
}

#if defined(__SSE2__)
// Digits of sixteen values 0..15.
inline __m128i DigitsOf(__m128i v) {
  const __m128i past_nine = _mm_cmpgt_epi8(v, _mm_set1_epi8(9));
  return _mm_add_epi8(_mm_add_epi8(v, _mm_set1_epi8('0')),
                      _mm_and_si128(past_nine, _mm_set1_epi8('A' - 10 - '0')));
}

// DigitValue of sixteen characters: c - 48, less 7 more unless c - 48 is at most 9.
inline __m128i DigitValues(__m128i c) {
  const __m128i v = _mm_sub_epi8(c, _mm_set1_epi8('0'));
  const __m128i decimal = _mm_cmpeq_epi8(_mm_subs_epu8(v, _mm_set1_epi8(9)), _mm_setzero_si128());
  return _mm_sub_epi8(v, _mm_andnot_si128(decimal, _mm_set1_epi8('A' - 10 - '0')));
}

// Sixteen bytes from the values of 32 digits: each 16-bit lane holds the high digit's value in
// its low byte and the low digit's in its high byte; the sum below is right modulo 256.
inline __m128i BytesOfPairs(__m128i first, __m128i second) {
  const __m128i low_byte = _mm_set1_epi16(0x00FF);
  first =
      _mm_and_si128(_mm_add_epi16(_mm_slli_epi16(first, 4), _mm_srli_epi16(first, 8)), low_byte);
  second =
      _mm_and_si128(_mm_add_epi16(_mm_slli_epi16(second, 4), _mm_srli_epi16(second, 8)), low_byte);
  return _mm_packus_epi16(first, second);
}
#endif

// Writes 2 * count upper-case digits.
inline void EncodeHexPairs(const Byte* __restrict in, std::size_t count, Byte* __restrict out) {
  std::size_t i = 0;
#if defined(__SSE2__)
  const __m128i nibble = _mm_set1_epi8(15);
  for (; i + 16 <= count; i += 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
    const __m128i high = DigitsOf(_mm_and_si128(_mm_srli_epi16(bytes, 4), nibble));
    const __m128i low = DigitsOf(_mm_and_si128(bytes, nibble));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * i), _mm_unpacklo_epi8(high, low));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * i + 16), _mm_unpackhi_epi8(high, low));
  }
#endif
  for (; i < count; ++i) {
    out[2 * i] = DigitOf(in[i] >> 4);
    out[2 * i + 1] = DigitOf(in[i] & 15);
  }
}

// Encodes count bytes that sit at out + count, the upper half of the 2 * count result, in place.
// Each chunk is copied out before its digits are written, and the digits of bytes [0, i) never
// reach past byte count + i, so no byte is overwritten before it is read.
inline void EncodeHexPairsFromUpperHalf(Byte* out, std::size_t count) {
  constexpr std::size_t kChunk = 64;
  Byte chunk[kChunk];
  for (std::size_t i = 0; i < count; i += kChunk) {
    const std::size_t size = std::min(kChunk, count - i);
    std::memcpy(chunk, out + count + i, size);
    EncodeHexPairs(chunk, size, out + 2 * i);
  }
}

// Reads 2 * count characters.
inline void DecodeHexPairs(const Byte* __restrict in, std::size_t count, Byte* __restrict out) {
  std::size_t i = 0;
#if defined(__SSE2__)
  for (; i + 16 <= count; i += 16) {
    const auto* digits = reinterpret_cast<const __m128i*>(in + 2 * i);
    const __m128i first = DigitValues(_mm_loadu_si128(digits));
    const __m128i second = DigitValues(_mm_loadu_si128(digits + 1));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), BytesOfPairs(first, second));
  }
#endif
  for (; i < count; ++i) {
    out[i] = static_cast<Byte>((DigitValue(in[2 * i]) << 4) + DigitValue(in[2 * i + 1]));
  }
}

// True when the input lies inside the storage of out, which writing out would clobber.
inline bool Overlaps(std::string_view in, const std::string& out) {
  const auto in_begin = reinterpret_cast<std::uintptr_t>(in.data());
  const auto out_begin = reinterpret_cast<std::uintptr_t>(out.data());
  return !in.empty() && in_begin < out_begin + out.capacity() + 1 &&
         out_begin < in_begin + in.size();
}

inline const Byte* BytesOf(std::string_view s) {
  return reinterpret_cast<const Byte*>(s.data());
}
inline Byte* BytesOf(std::string& s) {
  return reinterpret_cast<Byte*>(s.data());
}

}  // namespace vev::crypto::detail
