/*
 * Checks vev fingerprint against the same value computed directly with the crypto functions: the
 * hash of the key derived from the password's GB18030 bytes. The tests cover how the password line
 * is read and converted, and how the command fails.
 */
#include <gtest/gtest.h>

#include <string>

#include "cli/run_vev.h"
#include "crypto/fast_hash.h"
#include "text/gb_codec.h"

namespace vev::cli::testing {
namespace {

std::string Fingerprint(std::string_view password_bytes) {
  return crypto::FastHash16Hex(crypto::DeriveBookKey(password_bytes)) + "\n";
}

TEST(Fingerprint, ReadsTheFirstLineOfStandardInput) {
  const std::string expected = Fingerprint("secret");
  // 32 hex digits and the line end.
  ASSERT_EQ(expected.size(), 33u);
  // The line may end in LF, CRLF or the end of input, and later lines are ignored; all four give
  // the same password.
  for (const char* input : {"secret\n", "secret\r\n", "secret", "secret\nsomething else\n"}) {
    VevRun run = RunVev({"fingerprint", "--password-stdin"}, input);
    EXPECT_EQ(run.status, 0) << input << run.err;
    EXPECT_EQ(run.out, expected) << input;
  }
}

TEST(Fingerprint, DerivesFromTheGb18030FormOfTheTypedPassword) {
  const std::string utf8 = "密码";
  const std::string gb = text::BytesFromUtf8(utf8);
  // Two bytes a character here, three in UTF-8, so hashing the unconverted bytes would give
  // another fingerprint.
  ASSERT_EQ(gb, "\xC3\xDC\xC2\xEB");
  VevRun run = RunVev({"fingerprint", "--password-stdin"}, utf8 + "\n");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, Fingerprint(gb));
}

TEST(Fingerprint, EmptyLineIsTheEmptyPassword) {
  VevRun run = RunVev({"fingerprint", "--password-stdin"}, "\n");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, Fingerprint(""));
}

TEST(Fingerprint, FailsWithoutAPassword) {
  struct Case {
    std::vector<std::string> args;
    std::string input;
    std::string message;
    // Failures give 1 unless a case says otherwise, as the usage error does with 2.
    int status = 1;
  };
  const Case cases[] = {
      {{"fingerprint", "--password-stdin"}, "", "standard input ended"},
      {{"fingerprint", "--password-stdin"}, "\xFF\xFE\n", "not valid UTF-8"},
      {{"fingerprint"}, "secret\n", "--password-stdin"},  // no terminal to ask
      {{"fingerprint", "secret"}, "", "too many arguments", 2},
  };
  for (const Case& c : cases) {
    VevRun run = RunVev(c.args, c.input);
    EXPECT_EQ(run.status, c.status) << c.message;
    EXPECT_EQ(run.out, "") << c.message;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
  }
}

}  // namespace
}  // namespace vev::cli::testing
