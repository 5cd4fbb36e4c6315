/*
 * Builds the decoding and encoding tables by putting candidate byte sequences through iconv one at
 * a time. Each sequence is decoded and encoded back, and enters the tables of both directions only
 * if the same bytes return, so the two directions agree. Characters past the BMP gather in a map
 * and are copied out last. One pair of converters serves the whole run.
 */
#include "text/tools/gb18030_iconv_tables.h"

#include <iconv.h>

#include <algorithm>
#include <cstring>
#include <map>

namespace vev::text::gb18030 {
namespace {

// Code points from here up stand for undecodable bytes in the codec and are never characters.
constexpr char32_t kEscapeBase = 0x10FF00;

const iconv_t kNoConverter = reinterpret_cast<iconv_t>(-1);

char32_t Decode(iconv_t decoder, const unsigned char* seq, std::size_t len) {
  // The call with null buffers resets the converter, so a sequence that failed cannot affect this
  // one.
  iconv(decoder, nullptr, nullptr, nullptr, nullptr);
  char* in = reinterpret_cast<char*>(const_cast<unsigned char*>(seq));
  std::size_t in_left = len;
  // Room for two code points shows up a sequence that decodes to more than one: exactly one leaves
  // 4 of the 8 bytes.
  char32_t out[2];
  char* out_ptr = reinterpret_cast<char*>(out);
  std::size_t out_left = sizeof(out);
  if (iconv(decoder, &in, &in_left, &out_ptr, &out_left) == static_cast<std::size_t>(-1) ||
      in_left != 0 || out_left != sizeof(out) - sizeof(char32_t)) {
    return kNone;
  }
  return out[0];
}

// Returns the number of bytes written to `back`, which must have room for 8, or 0 on failure, a
// length no candidate has. The code point is read as it lies in memory, which is UTF-32LE on a
// little-endian machine.
std::size_t Encode(iconv_t encoder, char32_t cp, unsigned char* back) {
  iconv(encoder, nullptr, nullptr, nullptr, nullptr);
  char* in = reinterpret_cast<char*>(&cp);
  std::size_t in_left = sizeof(cp);
  char* out_ptr = reinterpret_cast<char*>(back);
  std::size_t out_left = 8;
  if (iconv(encoder, &in, &in_left, &out_ptr, &out_left) == static_cast<std::size_t>(-1)) {
    return 0;
  }
  return 8 - out_left;
}

class Builder {
 public:
  Builder(iconv_t decoder, iconv_t encoder, IconvTables& tables)
      : decoder_(decoder), encoder_(encoder), tables_(tables) {}

  void Fill() {
    tables_.two_byte.assign(kTwoByteCount, kNone);
    tables_.four_bmp.assign(kFourBmpCount, kNone);
    tables_.bmp_encode.assign(kBmpCount, 0);
    for (int lead = 0x81; lead <= 0xFE; ++lead) {
      for (int trail = 0x40; trail <= 0xFE; ++trail) {
        if (trail == 0x7F) continue;
        const unsigned char seq[2] = {static_cast<unsigned char>(lead),
                                      static_cast<unsigned char>(trail)};
        // 81 40 lands in slot 0 and 82 41 in slot kTrailCount + 1; the skipped trail 7F keeps its
        // slot, holding kNone.
        tables_.two_byte[(lead - 0x81) * kTrailCount + (trail - 0x40)] = Admit(seq, 2);
      }
    }
    for (int index = 0; index < static_cast<int>(kFourBmpCount); ++index) {
      const Packed packed = PackFour(index);
      const unsigned char seq[4] = {
          static_cast<unsigned char>(packed >> 24), static_cast<unsigned char>(packed >> 16),
          static_cast<unsigned char>(packed >> 8), static_cast<unsigned char>(packed)};
      tables_.four_bmp[index] = Admit(seq, 4);
    }
    // The map yields ascending code points, whereas the sequences were tried in byte order.
    for (const auto& [cp, packed] : supplementary_) tables_.supplementary.push_back({cp, packed});
  }

 private:
  // The code point of one sequence when it survives decoding and encoding unchanged. glibc reads
  // some four-byte sequences as characters it encodes with two bytes: those are left out, so the
  // codec escapes them and stays lossless.
  char32_t Admit(const unsigned char* seq, std::size_t len) {
    const char32_t cp = Decode(decoder_, seq, len);
    if (cp == kNone || cp >= kEscapeBase || cp < 0x80) return kNone;
    unsigned char back[8];
    const std::size_t back_len = Encode(encoder_, cp, back);
    if (back_len != len || std::memcmp(back, seq, len) != 0) return kNone;
    Packed packed = 0;
    // The first byte ends up highest: B0 A1 packs to 0xB0A1.
    for (std::size_t i = 0; i < len; ++i) packed = packed << 8 | seq[i];
    if (cp < 0x10000) {
      tables_.bmp_encode[cp] = packed;
    } else {
      supplementary_[cp] = packed;
    }
    return cp;
  }

  iconv_t decoder_;
  iconv_t encoder_;
  IconvTables& tables_;
  std::map<char32_t, Packed> supplementary_;
};

}  // namespace

bool BuildTablesWithIconv(IconvTables& tables) {
  const iconv_t decoder = iconv_open("UTF-32LE", "GB18030");
  const iconv_t encoder = iconv_open("GB18030", "UTF-32LE");
  const bool ok = decoder != kNoConverter && encoder != kNoConverter;
  if (ok) Builder(decoder, encoder, tables).Fill();
  // One converter may have opened though the other did not, so each is closed on its own.
  if (decoder != kNoConverter) iconv_close(decoder);
  if (encoder != kNoConverter) iconv_close(encoder);
  return ok;
}

}  // namespace vev::text::gb18030
