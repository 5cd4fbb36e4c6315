#include "crypto/mseq.h"

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <cstring>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "crypto/both_cores.h"
#include "crypto/hex16.h"
#include "crypto/hex_loops.h"
#include "crypto/secure_bytes.h"

namespace vev::crypto {
namespace {

using detail::Byte;
using detail::BytesOf;

// A round changes nothing in texts shorter than this.
constexpr std::size_t kMinRoundLength = 3;

struct Group {
  Byte k1, k2, k3, k4;
};

Group GroupOf(std::string_view key, std::size_t index) {
  const Byte* k = BytesOf(key) + 4 * index;
  return {k[0], k[1], k[2], k[3]};
}

void EncodeRoundRaw(Byte* t, std::size_t n, Group g) {
  if (n < kMinRoundLength) return;
  Byte prev = t[0];
  for (std::size_t j = 1; j < n; ++j) {
    prev = static_cast<Byte>((g.k1 ^ prev) + (g.k2 ^ t[j]));
    t[j] = prev;
  }
  Byte next = t[n - 1];
  for (std::size_t i = n - 1; i-- > 0;) {
    next = static_cast<Byte>((g.k3 ^ next) + (g.k4 ^ t[i]));
    t[i] = next;
  }
}

// The plain form of the decoding round, pass by pass; the fused sweep below must agree with it.
void DecodeRoundRaw(Byte* t, std::size_t n, Group g) {
  if (n < kMinRoundLength) return;
  for (std::size_t i = 0; i + 1 < n; ++i) {
    t[i] = static_cast<Byte>(static_cast<Byte>(t[i] - (g.k3 ^ t[i + 1])) ^ g.k4);
  }
  for (std::size_t j = n - 1; j > 0; --j) {
    t[j] = static_cast<Byte>(static_cast<Byte>(t[j] - (g.k1 ^ t[j - 1])) ^ g.k2);
  }
}

void EncodeWithKeyRaw(Byte* t, std::size_t n, std::string_view key) {
  if (n < kMinRoundLength) return;
  const std::size_t groups = key.size() / 4;
  for (std::size_t m = 0; m < groups; ++m) EncodeRoundRaw(t, n, GroupOf(key, m));
}

// --- Fused deciphering sweep -------------------------------------------------------------------
//
// Both passes of a decoding round read values from before they change, so output byte j of a
// round depends only on input bytes j-1, j and j+1. R rounds therefore widen that window by R on
// each side, and a block of output can be computed from its hex digits plus R bytes of margin at
// either end, entirely inside L1.

constexpr std::size_t kBlock = 16384;
// Pieces of a text handed out one at a time come in multiples of this.
constexpr std::size_t kPieceUnit = 4096;
constexpr std::size_t kMaxFusedRounds = 8;
constexpr std::size_t kBufferSize = kBlock + 2 * kMaxFusedRounds;

inline Byte FirstPass(Byte cur, Byte next, Group g) {
  return static_cast<Byte>(static_cast<Byte>(cur - (g.k3 ^ next)) ^ g.k4);
}
inline Byte SecondPass(Byte cur, Byte prev, Group g) {
  return static_cast<Byte>(static_cast<Byte>(cur - (g.k1 ^ prev)) ^ g.k2);
}

#if defined(VEV_AVX2_AT_RUN_TIME)
// The middle of DecodeRoundWindow 32 bytes at a time from j on; returns where it stopped.
VEV_AVX2 std::size_t DecodeRoundMiddleAvx2(const Byte* __restrict src, Byte* __restrict dst,
                                           std::size_t j, std::size_t len, Group g) {
  const __m256i k1 = _mm256_set1_epi8(static_cast<char>(g.k1));
  const __m256i k2 = _mm256_set1_epi8(static_cast<char>(g.k2));
  const __m256i k3 = _mm256_set1_epi8(static_cast<char>(g.k3));
  const __m256i k4 = _mm256_set1_epi8(static_cast<char>(g.k4));
  for (; j + 33 <= len; j += 32) {
    const __m256i prev = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + j - 1));
    const __m256i cur = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + j));
    const __m256i next = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + j + 1));
    const __m256i first = _mm256_xor_si256(_mm256_sub_epi8(cur, _mm256_xor_si256(k3, next)), k4);
    const __m256i first_prev =
        _mm256_xor_si256(_mm256_sub_epi8(prev, _mm256_xor_si256(k3, cur)), k4);
    const __m256i second =
        _mm256_xor_si256(_mm256_sub_epi8(first, _mm256_xor_si256(k1, first_prev)), k2);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + j), second);
  }
  return j;
}

// The same 64 bytes at a time.
VEV_AVX512 std::size_t DecodeRoundMiddleAvx512(const Byte* __restrict src, Byte* __restrict dst,
                                               std::size_t j, std::size_t len, Group g) {
  const __m512i k1 = _mm512_set1_epi8(static_cast<char>(g.k1));
  const __m512i k2 = _mm512_set1_epi8(static_cast<char>(g.k2));
  const __m512i k3 = _mm512_set1_epi8(static_cast<char>(g.k3));
  const __m512i k4 = _mm512_set1_epi8(static_cast<char>(g.k4));
  for (; j + 65 <= len; j += 64) {
    const __m512i prev = _mm512_loadu_si512(src + j - 1);
    const __m512i cur = _mm512_loadu_si512(src + j);
    const __m512i next = _mm512_loadu_si512(src + j + 1);
    const __m512i first = _mm512_xor_si512(_mm512_sub_epi8(cur, _mm512_xor_si512(k3, next)), k4);
    const __m512i first_prev =
        _mm512_xor_si512(_mm512_sub_epi8(prev, _mm512_xor_si512(k3, cur)), k4);
    const __m512i second =
        _mm512_xor_si512(_mm512_sub_epi8(first, _mm512_xor_si512(k1, first_prev)), k2);
    _mm512_storeu_si512(dst + j, second);
  }
  return j;
}
#endif

// One decoding round from src to dst over a window of len >= 2 bytes. Only the ends that are
// the real ends of the text get their special rule; a cut end loses one valid byte per round.
void DecodeRoundWindow(const Byte* __restrict src, Byte* __restrict dst, std::size_t len,
                       bool at_start, bool at_end, Group g) {
  assert(len >= 2);
  std::size_t j = 1;
  [[maybe_unused]] const detail::Simd simd = detail::SimdInUse();
#if defined(VEV_AVX2_AT_RUN_TIME)
  if (simd == detail::Simd::kAvx512) j = DecodeRoundMiddleAvx512(src, dst, j, len, g);
  if (simd >= detail::Simd::kAvx2) j = DecodeRoundMiddleAvx2(src, dst, j, len, g);
#endif
#if defined(__SSE2__)
  const __m128i k1 = _mm_set1_epi8(static_cast<char>(g.k1));
  const __m128i k2 = _mm_set1_epi8(static_cast<char>(g.k2));
  const __m128i k3 = _mm_set1_epi8(static_cast<char>(g.k3));
  const __m128i k4 = _mm_set1_epi8(static_cast<char>(g.k4));
  for (; simd != detail::Simd::kNone && j + 17 <= len; j += 16) {
    const __m128i prev = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + j - 1));
    const __m128i cur = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + j));
    const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + j + 1));
    const __m128i first = _mm_xor_si128(_mm_sub_epi8(cur, _mm_xor_si128(k3, next)), k4);
    const __m128i first_prev = _mm_xor_si128(_mm_sub_epi8(prev, _mm_xor_si128(k3, cur)), k4);
    const __m128i second = _mm_xor_si128(_mm_sub_epi8(first, _mm_xor_si128(k1, first_prev)), k2);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + j), second);
  }
#endif
  for (; j + 1 < len; ++j) {
    dst[j] = SecondPass(FirstPass(src[j], src[j + 1], g), FirstPass(src[j - 1], src[j], g), g);
  }
  // The first byte keeps its first-pass value; the last byte skips the first pass. Cut ends get
  // a filler that only ever flows into bytes that are dropped.
  dst[0] = at_start ? FirstPass(src[0], src[1], g) : 0;
  dst[len - 1] = at_end ? SecondPass(src[len - 1], FirstPass(src[len - 2], src[len - 1], g), g) : 0;
}

// Bytes [from, to) of the n-byte text of hex, written to out, around the caches if asked.
void DecryptFused(std::string_view hex, std::string_view key, std::size_t rounds, std::size_t n,
                  std::size_t from, std::size_t to, Byte* out, bool around_caches) {
  assert(from <= to && to <= n);
  alignas(64) Byte buf_a[kBufferSize];
  alignas(64) Byte buf_b[kBufferSize];
  for (std::size_t start = from; start < to; start += kBlock) {
    const std::size_t end = std::min(to, start + kBlock);
    const std::size_t lo = start == 0 ? 0 : start - rounds;
    const std::size_t hi = std::min(n, end + rounds);
    const std::size_t len = hi - lo;
    Byte* src = buf_a;
    Byte* dst = buf_b;
    detail::DecodeHexPairs(BytesOf(hex) + 2 * lo, len, src);
    for (std::size_t r = rounds; r-- > 0;) {
      DecodeRoundWindow(src, dst, len, lo == 0, hi == n, GroupOf(key, r));
      std::swap(src, dst);
    }
    if (around_caches) {
      detail::CopyAroundCaches(out + (start - from), src + (start - lo), end - start);
    } else {
      std::memcpy(out + (start - from), src + (start - lo), end - start);
    }
  }
#if defined(__SSE2__)
  if (around_caches) _mm_sfence();
#endif
}

}  // namespace

void EncodeRound(std::string& t, std::uint8_t k1, std::uint8_t k2, std::uint8_t k3,
                 std::uint8_t k4) {
  EncodeRoundRaw(BytesOf(t), t.size(), {k1, k2, k3, k4});
}

void DecodeRound(std::string& t, std::uint8_t k1, std::uint8_t k2, std::uint8_t k3,
                 std::uint8_t k4) {
  DecodeRoundRaw(BytesOf(t), t.size(), {k1, k2, k3, k4});
}

void EncodeWithKey(std::string& t, std::string_view key) {
  EncodeWithKeyRaw(BytesOf(t), t.size(), key);
}

void DecodeWithKey(std::string& t, std::string_view key) {
  if (t.size() < kMinRoundLength) return;
  for (std::size_t m = key.size() / 4; m-- > 0;)
    DecodeRoundRaw(BytesOf(t), t.size(), GroupOf(key, m));
}

std::string ScrambleText(std::string_view text, std::string_view key, bool forward) {
  std::string copy(text);
  if (forward) {
    EncodeWithKey(copy, key);
  } else {
    DecodeWithKey(copy, key);
  }
  return copy;
}

void EncryptToHex(std::string_view text, std::string_view key, char* out) {
  // Encipher in the upper half of the result, then widen it to digits from the front.
  const std::size_t n = text.size();
  Byte* bytes = reinterpret_cast<Byte*>(out) + n;
  if (n > 0) std::memcpy(bytes, text.data(), n);
  EncodeWithKeyRaw(bytes, n, key);
  detail::EncodeHexPairsFromUpperHalf(reinterpret_cast<Byte*>(out), n);
}

void EncryptToHex(std::string_view text, std::string_view key, std::string& out) {
  assert(!detail::Overlaps(text, out) && !detail::Overlaps(key, out));
  out.resize(2 * text.size());
  EncryptToHex(text, key, out.data());
}

std::string EncryptToHex(std::string_view text, std::string_view key) {
  std::string hex;
  EncryptToHex(text, key, hex);
  return hex;
}

void DecryptFromHex(std::string_view hex, std::string_view key, std::string& out) {
  assert(!detail::Overlaps(hex, out) && !detail::Overlaps(key, out));
  const std::size_t n = hex.size() / 2;
  const std::size_t rounds = key.size() / 4;
  if (n < kMinRoundLength || rounds == 0) return HexToStr(hex, out);
  if (rounds > kMaxFusedRounds) {
    HexToStr(hex, out);
    return DecodeWithKey(out, key);
  }
  out.resize(n);
  // A text too large for the caches is written around them, on both cores.
  const bool around_caches = n >= detail::kStreamFrom;
  Byte* text = BytesOf(out);
  detail::InPiecesOnBothCores(n, [&](std::size_t from, std::size_t to) {
    DecryptFused(hex, key, rounds, n, from, to, text + from, around_caches);
  });
}

void DecryptFromHexInPieces(std::string_view hex, std::string_view key, std::size_t piece,
                            const std::function<void(std::string_view)>& sink) {
  const std::size_t n = hex.size() / 2;
  const std::size_t rounds = key.size() / 4;
  std::string text;
  if (n < kMinRoundLength || rounds == 0 || rounds > kMaxFusedRounds || n <= piece) {
    DecryptFromHex(hex, key, text);
    if (!text.empty()) sink(text);
  } else {
    piece = std::max(kPieceUnit, piece / kPieceUnit * kPieceUnit);
    text.resize(piece);
    for (std::size_t from = 0; from < n; from += piece) {
      const std::size_t to = std::min(n, from + piece);
      DecryptFused(hex, key, rounds, n, from, to, BytesOf(text), to - from >= detail::kStreamFrom);
      sink(std::string_view(text.data(), to - from));
    }
  }
  Wipe(text);
}

std::string DecryptFromHex(std::string_view hex, std::string_view key) {
  std::string text;
  DecryptFromHex(hex, key, text);
  return text;
}

}  // namespace vev::crypto
