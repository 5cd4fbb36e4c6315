// Values pinned once from the plain implementation. They hold every book ever written: if one of
// them changes, books created before the change no longer open.

#include <gtest/gtest.h>

#include <string>

#include "crypto/fast_hash.h"
#include "crypto/hex16.h"
#include "crypto/mseq.h"

namespace vev::crypto {
namespace {

TEST(KnownAnswers, KeyOfTheEmptyPasswordAndItsFingerprint) {
  const std::string key = DeriveBookKey("");
  EXPECT_EQ(StrToHex(key), "17FBA86B4E65960A");
  EXPECT_EQ(FastHash16Hex(key), "885B57DCB2CFE950D7C10E1F90504F69");
}

TEST(KnownAnswers, EnciphersUnderTheKeyOfAPassword) {
  const std::string key = DeriveBookKey("\xC3\xDC\xC2\xEB 123");
  EXPECT_EQ(StrToHex(key), "3220BD189B48AC0F");
  EXPECT_EQ(EncryptToHex("abcdefghijklmnopqrstuvwxyz", key),
            "1FB11597DC17B69FB57D8B6FFA8BB437CBC1A13FE8E762F7019D");
  EXPECT_EQ(EncryptToHex("abc", DeriveBookKey("")), "2FCDBC");
}

}  // namespace
}  // namespace vev::crypto
