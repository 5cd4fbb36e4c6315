/*
 * Converts between bytes and hexadecimal digits by sizing the output and running the loops of
 * hex_loops.h over it, split between two threads when large.
 */
#include "crypto/hex16.h"

#include <cassert>

#include "crypto/both_cores.h"
#include "crypto/hex_loops.h"

namespace vev::crypto {
namespace {

// Bytes to digits, a large text on both cores.
void Encode(const detail::Byte* in, std::size_t count, detail::Byte* out) {
  // Decided from the whole count: a piece is at most 256 KiB on two threads, so it would never
  // reach the 1 MiB of kStreamFrom itself.
  const bool around_caches = count >= detail::kStreamFrom;
  detail::InPiecesOnBothCores(count, [=](std::size_t from, std::size_t to) {
    detail::EncodeHexPairs(in + from, to - from, out + 2 * from, around_caches);
  });
}

// Digits to bytes, a large text on both cores.
void Decode(const detail::Byte* in, std::size_t count, detail::Byte* out) {
  detail::InPiecesOnBothCores(count, [=](std::size_t from, std::size_t to) {
    detail::DecodeHexPairs(in + 2 * from, to - from, out + from);
  });
}

}  // namespace

void StrToHex(std::string_view s, std::string& out) {
  assert(!detail::Overlaps(s, out));
  out.resize(2 * s.size());
  Encode(detail::BytesOf(s), s.size(), detail::BytesOf(out));
}

std::string StrToHex(std::string_view s) {
  std::string hex;
  StrToHex(s, hex);
  return hex;
}

void HexToStr(std::string_view h, std::string& out) {
  assert(!detail::Overlaps(h, out));
  // An odd last digit is dropped: "414" gives one byte, 0x41.
  out.resize(h.size() / 2);
  Decode(detail::BytesOf(h), out.size(), detail::BytesOf(out));
}

void WidenToHexInPlace(char* out, std::size_t count) {
  // Not split over threads, since the digits overwrite input that must be read first, in ascending
  // order.
  detail::EncodeHexPairsFromUpperHalf(reinterpret_cast<detail::Byte*>(out), count);
}

void HexToBytes(std::string_view h, char* out) {
  Decode(detail::BytesOf(h), h.size() / 2, reinterpret_cast<detail::Byte*>(out));
}

std::string HexToStr(std::string_view h) {
  std::string bytes;
  HexToStr(h, bytes);
  return bytes;
}

}  // namespace vev::crypto
