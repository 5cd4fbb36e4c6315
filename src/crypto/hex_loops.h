#pragma once

// The raw loops of the hexadecimal codec, shared by hex16.cpp and the fused deciphering sweep in
// mseq.cpp. Not part of the public interface. The bulk goes 64 bytes at a time in AVX-512 or 32 in
// AVX2 where the processor has them (asked at run time, so the program still runs on any x86-64),
// else sixteen at a time in SSE2, which every x86-64 processor has: left to the compiler these
// loops stay scalar at -O2. The narrower forms do the tail; the scalar one the last bytes and the
// processors without SSE2.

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
#define VEV_AVX512 __attribute__((target("avx2,avx512f,avx512bw")))
#endif

namespace vev::crypto::detail {

using Byte = std::uint8_t;

// The widest vectors the loops use, narrowest first.
enum class Simd { kNone, kSse2, kAvx2, kAvx512 };

inline Simd BestSimd() {
#if defined(VEV_AVX2_AT_RUN_TIME)
  // (The check includes whether the system saves the wide registers.)
  if (__builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx2")) return Simd::kAvx512;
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

// From this many bytes results go around the caches, which cannot hold them anyway: a
// streaming store does not first read each line of memory it fills.
constexpr std::size_t kStreamFrom = std::size_t{1} << 20;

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

// 32 bytes at a time, up to the last whole 32, written around the caches if asked; returns how far
// it went.
VEV_AVX2 inline std::size_t EncodeHexPairsAvx2(const Byte* __restrict in, std::size_t count,
                                               Byte* __restrict out, bool around_caches) {
  std::size_t i = 0;
  __m256i a;
  __m256i b;
  if (around_caches && reinterpret_cast<std::uintptr_t>(out) % 2 == 0) {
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

// The digits of 64 bytes, in two vectors of 64 in order.
VEV_AVX512 inline void DigitsOf64(const Byte* in, __m512i& a, __m512i& b) {
  const __m512i nibble = _mm512_set1_epi8(15);
  // "0123456789ABCDEF" in each 128-bit quarter.
  const __m512i digits = _mm512_set4_epi32(0x46454443, 0x42413938, 0x37363534, 0x33323130);
  const __m512i bytes = _mm512_loadu_si512(in);
  const __m512i high =
      _mm512_shuffle_epi8(digits, _mm512_and_si512(_mm512_srli_epi16(bytes, 4), nibble));
  const __m512i low = _mm512_shuffle_epi8(digits, _mm512_and_si512(bytes, nibble));
  // Interleaving works within each 128-bit quarter: quarter k of first holds the digits of bytes
  // 16k..16k+7 and of second those of 16k+8..16k+15; they are put in order by 64-bit halves.
  const __m512i first = _mm512_unpacklo_epi8(high, low);
  const __m512i second = _mm512_unpackhi_epi8(high, low);
  a = _mm512_permutex2var_epi64(first, _mm512_setr_epi64(0, 1, 8, 9, 2, 3, 10, 11), second);
  b = _mm512_permutex2var_epi64(first, _mm512_setr_epi64(4, 5, 12, 13, 6, 7, 14, 15), second);
}

// The same 64 bytes at a time.
VEV_AVX512 inline std::size_t EncodeHexPairsAvx512(const Byte* __restrict in, std::size_t count,
                                                   Byte* __restrict out, bool around_caches) {
  std::size_t i = 0;
  __m512i a;
  __m512i b;
  if (around_caches && reinterpret_cast<std::uintptr_t>(out) % 2 == 0) {
    // Each streaming store fills one whole line of memory, from a 64-byte aligned address.
    for (; reinterpret_cast<std::uintptr_t>(out + 2 * i) % 64 != 0; ++i) {
      out[2 * i] = DigitOf(in[i] >> 4);
      out[2 * i + 1] = DigitOf(in[i] & 15);
    }
    for (; i + 64 <= count; i += 64) {
      DigitsOf64(in + i, a, b);
      _mm512_stream_si512(reinterpret_cast<__m512i*>(out + 2 * i), a);
      _mm512_stream_si512(reinterpret_cast<__m512i*>(out + 2 * i + 64), b);
    }
    _mm_sfence();
    return i;
  }
  for (; i + 64 <= count; i += 64) {
    DigitsOf64(in + i, a, b);
    _mm512_storeu_si512(out + 2 * i, a);
    _mm512_storeu_si512(out + 2 * i + 64, b);
  }
  return i;
}

VEV_AVX512 inline __m512i DigitValues512(__m512i c) {
  const __m512i v = _mm512_sub_epi8(c, _mm512_set1_epi8('0'));
  const __mmask64 decimal = _mm512_cmple_epu8_mask(v, _mm512_set1_epi8(9));
  return _mm512_mask_sub_epi8(v, ~decimal, v, _mm512_set1_epi8('A' - 10 - '0'));
}

VEV_AVX512 inline __m512i BytesOfPairs512(__m512i first, __m512i second) {
  const __m512i low_byte = _mm512_set1_epi16(0x00FF);
  first = _mm512_and_si512(
      _mm512_add_epi16(_mm512_slli_epi16(first, 4), _mm512_srli_epi16(first, 8)), low_byte);
  second = _mm512_and_si512(
      _mm512_add_epi16(_mm512_slli_epi16(second, 4), _mm512_srli_epi16(second, 8)), low_byte);
  // Packing works within each 128-bit quarter: its 64-bit halves 0, 2, 4, 6, 1, 3, 5, 7 are the
  // bytes in order.
  return _mm512_maskz_permutexvar_epi64(0xFF, _mm512_setr_epi64(0, 2, 4, 6, 1, 3, 5, 7),
                                        _mm512_packus_epi16(first, second));
}

VEV_AVX512 inline std::size_t DecodeHexPairsAvx512(const Byte* __restrict in, std::size_t count,
                                                   Byte* __restrict out) {
  std::size_t i = 0;
  for (; i + 64 <= count; i += 64) {
    const __m512i first = DigitValues512(_mm512_loadu_si512(in + 2 * i));
    const __m512i second = DigitValues512(_mm512_loadu_si512(in + 2 * i + 64));
    _mm512_storeu_si512(out + i, BytesOfPairs512(first, second));
  }
  return i;
}
#endif

// Copies count bytes to out around the caches, as the digits of a large text are written: each
// whole line of out is filled by streaming stores, which do not first read it from memory. The
// caller issues the fence (_mm_sfence) once its last copy is done.
inline void CopyAroundCaches(Byte* __restrict out, const Byte* __restrict in, std::size_t count) {
  std::size_t i = 0;
#if defined(__SSE2__)
  constexpr std::size_t kLine = 64;
  const std::size_t misalignment = reinterpret_cast<std::uintptr_t>(out) % kLine;
  i = std::min(count, misalignment == 0 ? 0 : kLine - misalignment);
  std::memcpy(out, in, i);
  for (; i + kLine <= count; i += kLine) {
    for (std::size_t q = 0; q < kLine; q += 16) {
      _mm_stream_si128(reinterpret_cast<__m128i*>(out + i + q),
                       _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i + q)));
    }
  }
#endif
  std::memcpy(out + i, in + i, count - i);
}

// Writes 2 * count upper-case digits, around the caches if asked (a piece of a large text).
inline void EncodeHexPairs(const Byte* __restrict in, std::size_t count, Byte* __restrict out,
                           [[maybe_unused]] bool around_caches) {
  std::size_t i = 0;
  [[maybe_unused]] const Simd simd = SimdInUse();
#if defined(VEV_AVX2_AT_RUN_TIME)
  if (simd == Simd::kAvx512) i = EncodeHexPairsAvx512(in, count, out, around_caches);
  // (After the wider loop only a short tail is left, not worth streaming.)
  if (simd >= Simd::kAvx2) {
    i += EncodeHexPairsAvx2(in + i, count - i, out + 2 * i, around_caches && i == 0);
  }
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

inline void EncodeHexPairs(const Byte* __restrict in, std::size_t count, Byte* __restrict out) {
  EncodeHexPairs(in, count, out, count >= kStreamFrom);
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
  if (simd == Simd::kAvx512) i = DecodeHexPairsAvx512(in, count, out);
  if (simd >= Simd::kAvx2) i += DecodeHexPairsAvx2(in + 2 * i, count - i, out + i);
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
