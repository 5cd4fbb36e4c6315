/*
 * Checks the 16-byte hash and the 8-byte book key cut from it. HashWithRounds rebuilds the hash
 * from the salts and EncodeRound with a round count given by hand, which pins how the count
 * follows from the text's length. The key tests then compare DeriveBookKey with that hash and with
 * itself, to show which bytes at the ends of a password are dropped.
 */
#include "crypto/fast_hash.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "crypto/hex16.h"
#include "crypto/mseq.h"
#include "crypto/salts.h"

namespace vev::crypto {
namespace {

using namespace std::string_literals;

// The hash spelled out with an explicit number of rounds.
std::string HashWithRounds(const std::string& text, std::size_t rounds) {
  std::string data = std::string(kDataPrefixSalt) + text + std::string(kDataSuffixSalt);
  const std::string key = std::string(kKeyPrefixSalt) + text + std::string(kKeySuffixSalt);
  // Each round takes the next four key bytes, so rounds must not exceed key.size() / 4.
  for (std::size_t m = 0; m < rounds; ++m) {
    EncodeRound(data, key[4 * m], key[4 * m + 1], key[4 * m + 2], key[4 * m + 3]);
  }
  std::string sums(16, '\0');
  // Folds the text into 16 sums modulo 256: bytes 0, 16, 32 and so on add up in sums[0].
  for (std::size_t p = 0; p < data.size(); ++p) {
    sums[p % 16] = static_cast<char>(static_cast<std::uint8_t>(sums[p % 16]) +
                                     static_cast<std::uint8_t>(data[p]));
  }
  return sums;
}

TEST(FastHash16, RunsOneRoundPerWholeKeyGroupOfSaltedText) {
  const struct {
    std::string text;
    // The counts fit key salts of 16 bytes together: 7 text bytes make 23, five whole groups with
    // three bytes left over, and 8 make 24, six groups.
    std::size_t rounds;
  } cases[] = {{"", 4}, {"pw\x00"s, 4}, {"pass", 5}, {"passwor", 5}, {"8 bytes!", 6}};
  for (const auto& c : cases) {
    EXPECT_EQ(FastHash16(c.text), HashWithRounds(c.text, c.rounds)) << c.text;
    // One round fewer must differ, or a hash that left out the last group could go unnoticed.
    EXPECT_NE(FastHash16(c.text), HashWithRounds(c.text, c.rounds - 1)) << c.text;
  }
}

TEST(FastHash16, IsAlwaysSixteenBytesAndItsHexThirtyTwoUpperCaseDigits) {
  for (const std::string& text : {""s, "\x00"s, "a"s, std::string(1000, '\xA1'), "\x00\x00"s}) {
    EXPECT_EQ(FastHash16(text).size(), 16u);
    const std::string hex = FastHash16Hex(text);
    EXPECT_EQ(hex.size(), 32u);
    EXPECT_EQ(hex.find_first_not_of("0123456789ABCDEF"), std::string::npos);
    EXPECT_EQ(hex, StrToHex(FastHash16(text)));
  }
  // The hash itself trims nothing, so a zero byte counts as text here, while DeriveBookKey drops
  // it.
  EXPECT_NE(FastHash16("\x00"s), FastHash16(""));
}

TEST(DeriveBookKey, IsTheMiddleEightBytesOfTheTrimmedPasswordsHash) {
  EXPECT_EQ(DeriveBookKey("secret"), FastHash16("secret").substr(4, 8));
  EXPECT_EQ(DeriveBookKey("").size(), 8u);
}

TEST(DeriveBookKey, IgnoresBlanksAndControlBytesAtEitherEnd) {
  const std::string key = DeriveBookKey("pass word");
  for (const std::string& password :
       {" pass word"s, "pass word  "s, "\tpass word\r\n"s, "\x00\x01pass word\x20\x1F"s}) {
    EXPECT_EQ(DeriveBookKey(password), key);
  }
  const std::string empty_key = DeriveBookKey("");
  for (const std::string& blanks : {" "s, " \t\r\n"s, "\x00"s}) {
    EXPECT_EQ(DeriveBookKey(blanks), empty_key);
  }
}

TEST(DeriveBookKey, KeepsHighBytesAndInnerBlanks) {
  const std::string key = DeriveBookKey("pass");
  // Bytes from 0x80 up are negative as signed char, so a trim comparing them signed with a blank
  // would wrongly drop them.
  for (const std::string& password : {"\xA1\xA1pass"s, "pass\x80"s, "pa ss"s, "\xFFpass"s}) {
    EXPECT_NE(DeriveBookKey(password), key);
  }
}

}  // namespace
}  // namespace vev::crypto
