#pragma once

// The raw loops of the hexadecimal codec, shared by hex16.cpp and the fused deciphering sweep in
// mseq.cpp. Not part of the public interface. Written as branch-free byte arithmetic rather than
// table lookups so that the compiler vectorises them with plain SSE2.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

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

// Writes 2 * count upper-case digits.
inline void EncodeHexPairs(const Byte* __restrict in, std::size_t count, Byte* __restrict out) {
  for (std::size_t i = 0; i < count; ++i) {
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
  for (std::size_t i = 0; i < count; ++i) {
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
