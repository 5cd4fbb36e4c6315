/*
 * Computes a salted 16-byte hash of a text and derives book keys from it. The text is enclosed in
 * two different pairs of salts, giving the data and the key for EncodeWithKey; the resulting data
 * is then folded into 16 sums.
 */
#include "crypto/fast_hash.h"

#include <array>
#include <cstddef>
#include <cstdint>

#include "crypto/hex16.h"
#include "crypto/mseq.h"
#include "crypto/salts.h"
#include "crypto/secure_bytes.h"

namespace vev::crypto {
namespace {

constexpr std::size_t kHashSize = 16;
constexpr std::size_t kBookKeyOffset = 4;
constexpr std::size_t kBookKeySize = 8;

std::string Enclose(std::string_view prefix, std::string_view text, std::string_view suffix) {
  std::string out;
  out.reserve(prefix.size() + text.size() + suffix.size());
  out.append(prefix).append(text).append(suffix);
  return out;
}

bool IsBlank(char c) {
  // Without the cast, bytes from 0x80 up would be negative where char is signed and count as
  // blank.
  return static_cast<unsigned char>(c) <= 0x20;
}

}  // namespace

std::string FastHash16(std::string_view text) {
  std::string data = Enclose(kDataPrefixSalt, text, kDataSuffixSalt);
  const std::string hkey = Enclose(kKeyPrefixSalt, text, kKeySuffixSalt);
  EncodeWithKey(data, hkey);
  std::array<std::uint8_t, kHashSize> sums{};
  for (std::size_t p = 0; p < data.size(); ++p) {
    // Bytes 0, 16, 32 and so on add into sum 0, modulo 256.
    sums[p % kHashSize] =
        static_cast<std::uint8_t>(sums[p % kHashSize] + static_cast<std::uint8_t>(data[p]));
  }
  return std::string(sums.begin(), sums.end());
}

std::string FastHash16Hex(std::string_view text) {
  return StrToHex(FastHash16(text));
}

std::string DeriveBookKey(std::string_view password) {
  // An all-blank password ends with first == last and hashes as empty text.
  std::size_t first = 0;
  std::size_t last = password.size();
  while (first < last && IsBlank(password[first])) ++first;
  while (last > first && IsBlank(password[last - 1])) --last;
  std::string hash = FastHash16(password.substr(first, last - first));
  std::string key = hash.substr(kBookKeyOffset, kBookKeySize);
  // The hash contains the key's bytes.
  Wipe(hash);
  return key;
}

}  // namespace vev::crypto
