#pragma once

// The raw loops of the hexadecimal codec, shared by hex16.cpp and the fused deciphering sweep in
// mseq.cpp. Not part of the public interface. The bulk goes 32 bytes at a time in AVX2 where the
// processor has it (asked at run time, so the program still runs on any x86-64), else sixteen at
// a time in SSE2, which every x86-64 processor has: left to the compiler these loops stay scalar
// at -O2. The scalar form does the tail and the processors without SSE2.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define VEV_AVX2_AT_RUN_TIME 1
#define VEV_AVX2 __attribute__((target("avx2")))
#endif

namespace vev::crypto::detail {

using Byte = std::uint8_t;

// The widest vectors the loops use.
enum class Simd { kNone, kSse2, kAvx2 };

inline Simd BestSimd() {
#if defined(VEV_AVX2_AT_RUN_TIME)
  if (__builtin_cpu_supports("avx2")) return Simd::kAvx2;
#endif
#if defined(__SSE2__)
  return Simd::kSse2;
#else
  return Simd::kNone;
#endif
}

// The vectors in use: the best the processor has, or narrower ones a test asks for to check
// every path against the scalar one.
inline Simd& SimdInUse() {
  static Simd in_use = BestSimd();
  return in_use;
}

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

#if defined(VEV_AVX2_AT_RUN_TIME)
// The digits of 32 bytes, in two vectors of 32 in order: the three steps above.
VEV_AVX2 inline void DigitsOf32(const Byte* in, __m256i& a, __m256i& b) {
  const __m256i nibble = _mm256_set1_epi8(15);
  const __m256i digits = _mm256_setr_epi8('0', '1', '2', '3', '4', '5', '6', '7', '8', '9', 'A',
                                          'B', 'C', 'D', 'E', 'F', '0', '1', '2', '3', '4', '5',
                                          '6', '7', '8', '9', 'A', 'B', 'C', 'D', 'E', 'F');
  const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in));
  const __m256i high =
      _mm256_shuffle_epi8(digits, _mm256_and_si256(_mm256_srli_epi16(bytes, 4), nibble));
  const __m256i low = _mm256_shuffle_epi8(digits, _mm256_and_si256(bytes, nibble));
  // Interleaving works within each 128-bit half: the halves are put back in order.
  const __m256i first = _mm256_unpacklo_epi8(high, low);
  const __m256i second = _mm256_unpackhi_epi8(high, low);
  a = _mm256_permute2x128_si256(first, second, 0x20);
  b = _mm256_permute2x128_si256(first, second, 0x31);
}

// From this many bytes the digits go around the caches, which cannot hold them anyway: a
// streaming store does not first read each line of memory it fills.
constexpr std::size_t kStreamFrom = std::size_t{1} << 20;

// 32 bytes at a time, up to the last whole 32; returns how far it went.
VEV_AVX2 inline std::size_t EncodeHexPairsAvx2(const Byte* __restrict in, std::size_t count,
                                               Byte* __restrict out) {
  std::size_t i = 0;
  __m256i a;
  __m256i b;
  if (count >= kStreamFrom && reinterpret_cast<std::uintptr_t>(out) % 2 == 0) {
    // Streaming stores need 32-byte aligned addresses: the first few bytes are done one by one.
    for (; reinterpret_cast<std::uintptr_t>(out + 2 * i) % 32 != 0; ++i) {
      out[2 * i] = DigitOf(in[i] >> 4);
      out[2 * i + 1] = DigitOf(in[i] & 15);
    }
    for (; i + 32 <= count; i += 32) {
      DigitsOf32(in + i, a, b);
      _mm256_stream_si256(reinterpret_cast<__m256i*>(out + 2 * i), a);
      _mm256_stream_si256(reinterpret_cast<__m256i*>(out + 2 * i + 32), b);
    }
    _mm_sfence();
    return i;
  }
  for (; i + 32 <= count; i += 32) {
    DigitsOf32(in + i, a, b);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 2 * i), a);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 2 * i + 32), b);
  }
  return i;
}

VEV_AVX2 inline __m256i DigitValues256(__m256i c) {
  const __m256i v = _mm256_sub_epi8(c, _mm256_set1_epi8('0'));
  const __m256i decimal =
      _mm256_cmpeq_epi8(_mm256_subs_epu8(v, _mm256_set1_epi8(9)), _mm256_setzero_si256());
  return _mm256_sub_epi8(v, _mm256_andnot_si256(decimal, _mm256_set1_epi8('A' - 10 - '0')));
}

VEV_AVX2 inline __m256i BytesOfPairs256(__m256i first, __m256i second) {
  const __m256i low_byte = _mm256_set1_epi16(0x00FF);
  first = _mm256_and_si256(
      _mm256_add_epi16(_mm256_slli_epi16(first, 4), _mm256_srli_epi16(first, 8)), low_byte);
  second = _mm256_and_si256(
      _mm256_add_epi16(_mm256_slli_epi16(second, 4), _mm256_srli_epi16(second, 8)), low_byte);
  // Packing works within each 128-bit half: quarters 0, 2, 1, 3 are the bytes in order.
  return _mm256_permute4x64_epi64(_mm256_packus_epi16(first, second), 0xD8);
}

VEV_AVX2 inline std::size_t DecodeHexPairsAvx2(const Byte* __restrict in, std::size_t count,
                                               Byte* __restrict out) {
  std::size_t i = 0;
  for (; i + 32 <= count; i += 32) {
    const auto* digits = reinterpret_cast<const __m256i*>(in + 2 * i);
    const __m256i first = DigitValues256(_mm256_loadu_si256(digits));
    const __m256i second = DigitValues256(_mm256_loadu_si256(digits + 1));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), BytesOfPairs256(first, second));
  }
  return i;
}
#endif

// Writes 2 * count upper-case digits.
inline void EncodeHexPairs(const Byte* __restrict in, std::size_t count, Byte* __restrict out) {
  std::size_t i = 0;
  [[maybe_unused]] const Simd simd = SimdInUse();
#if defined(VEV_AVX2_AT_RUN_TIME)
  if (simd == Simd::kAvx2) i = EncodeHexPairsAvx2(in, count, out);
#endif
#if defined(__SSE2__)
  const __m128i nibble = _mm_set1_epi8(15);
  for (; simd != Simd::kNone && i + 16 <= count; i += 16) {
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
  [[maybe_unused]] const Simd simd = SimdInUse();
#if defined(VEV_AVX2_AT_RUN_TIME)
  if (simd == Simd::kAvx2) i = DecodeHexPairsAvx2(in, count, out);
#endif
#if defined(__SSE2__)
  for (; simd != Simd::kNone && i + 16 <= count; i += 16) {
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
