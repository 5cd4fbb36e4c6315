// The libsodium wrapper: what its results promise.
#include "crypto/sodium_box.h"

#include <gtest/gtest.h>

namespace vev::crypto {
namespace {

// One pass over 8192 bytes, the least libsodium accepts for Argon2id, so that derivations stay
// quick.
constexpr KdfLimits kFast{1, 8192};

TEST(SodiumBox, AKeyComesFromPasswordAndSaltAlone) {
  const std::string salt(kSaltSize, 's');
  auto a = DeriveKeyArgon2id("pw", salt, kFast);
  auto b = DeriveKeyArgon2id("pw", salt, kFast);
  auto other_salt = DeriveKeyArgon2id("pw", std::string(kSaltSize, 't'), kFast);
  ASSERT_TRUE(a && b && other_salt);
  EXPECT_EQ(a->view(), b->view());
  EXPECT_NE(a->view(), other_salt->view());
  EXPECT_FALSE(DeriveKeyArgon2id("pw", salt, {0, 8192})) << "limits below the minimum";
  // The second limit counts bytes of memory, so this asks for 8 GiB, which has to be refused.
  EXPECT_FALSE(DeriveKeyArgon2id("pw", salt, {1, std::uint64_t{8} << 30})) << "beyond sane";
}

TEST(SodiumBox, ASealOpensOnlyWithItsKeyAndAssociatedData) {
  const SecureBytes key(RandomBytes(kKeySize));
  const SecureBytes other(RandomBytes(kKeySize));
  std::string sealed, plain;
  // The length is given because the zero byte would otherwise end the string after two characters.
  SealXChaCha(std::string("te\0xt", 5), "ad", key, sealed);
  EXPECT_EQ(sealed.size(), 5 + kSealOverhead);
  ASSERT_TRUE(OpenXChaCha(sealed, "ad", key, plain));
  EXPECT_EQ(plain, std::string("te\0xt", 5));
  EXPECT_FALSE(OpenXChaCha(sealed, "ae", key, plain));
  EXPECT_FALSE(OpenXChaCha(sealed, "ad", other, plain));
  // The nonce fills bytes 0 to 23 and the text 24 to 28, so this flips a bit in the tag.
  sealed[30] ^= 1;
  EXPECT_FALSE(OpenXChaCha(sealed, "ad", key, plain));
  // Twenty bytes cannot even hold the nonce.
  EXPECT_FALSE(OpenXChaCha(sealed.substr(0, 20), "ad", key, plain));
  // The text from the successful opening above must not survive a failed one.
  EXPECT_TRUE(plain.empty());
}

TEST(SodiumBox, TwoSealsOfOneTextDiffer) {
  const SecureBytes key(RandomBytes(kKeySize));
  std::string a, b;
  SealXChaCha("same", "", key, a);
  SealXChaCha("same", "", key, b);
  // The nonce is stored in front and is new for each seal, so equal texts under one key do not
  // show as equal.
  EXPECT_NE(a, b);
}

}  // namespace
}  // namespace vev::crypto
