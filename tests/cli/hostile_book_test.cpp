// Strong books changed by someone else: damage is told from a wrong password wherever the file
// allows, nothing after the seal or in another spelling of it is taken, and a header cannot make
// opening cost more than four times the program's own without the user's word.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "cli/run_vev.h"
#include "crypto/hex16.h"
#include "crypto/sodium_box.h"
#include "format/field_names.h"
#include "format/tag_fields.h"

namespace vev::cli::testing {
namespace {

const std::string kPassword = "pw\n";

std::string HeaderOf(const std::string& book) {
  return book.substr(0, book.find("\r\n"));
}

std::string WithHeader(const std::string& book, const std::string& header) {
  return header + book.substr(book.find("\r\n"));
}

// A header changed as anyone can change it: the plain checksum written again to match.
std::string Forged(std::string header, std::string_view tag, std::string_view value) {
  format::SetTagValue(header, tag, value);
  std::string summed = header;
  format::SetTagValue(summed, format::kHeaderSumTag, "");
  format::SetTagValue(header, format::kHeaderSumTag, crypto::StrToHex(crypto::Blake2b(summed, 16)));
  return header;
}

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size()) {
    text.replace(at, from.size(), to);
  }
  return text;
}

class HostileBook : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(Run({"new", "--strong", Book()}).status, 0);
    folder_.Write("a.txt", "first\n");
    folder_.Write("b.txt", "second\n");
    ASSERT_EQ(Run({"add", Book(), folder_.Path("a.txt"), folder_.Path("b.txt")}).status, 0);
    good_ = folder_.Read("b.vev");
  }
  std::string Book() const { return folder_.Path("b.vev"); }
  VevRun Run(std::vector<std::string> args) {
    args.push_back("--password-stdin");
    return RunVev(args, kPassword);
  }

  TempFolder folder_;
  std::string good_;
};

TEST_F(HostileBook, DamageIsToldFromAWrongPasswordAndNothingOutsideTheSealIsTaken) {
  const std::string header = HeaderOf(good_);
  const std::string seal = format::GetTagValue(header, format::kSealTag);
  const std::string check = format::GetTagValue(header, format::kKeyHashTag);
  const std::string damaged = "is damaged or was tampered with";
  struct Case {
    const char* name;
    std::string file;
    int status;
    std::string message;
  } cases[] = {
      {"ENCALGO changed", Replaced(good_, "XCHACHA20POLY1305", "HASH16MID8MSEQ"), 1, damaged},
      {"ENCALGO removed", Replaced(good_, "<ENCALGO>XCHACHA20POLY1305", ""), 1, damaged},
      {"header removed", good_.substr(good_.find("\r\n") + 2), 1, damaged},
      {"empty file", "", 1, damaged},
      {"a NUL after the last line", good_ + '\0', 1, damaged},
      {"a NUL and more after it", good_ + std::string("\0<CAP>x\r\n", 9), 1, damaged},
      {"the seal in lower case", WithHeader(good_, Replaced(header, seal, Lower(seal))), 1,
       damaged},
      {"the check in lower case", WithHeader(good_, Replaced(header, check, Lower(check))), 1,
       damaged},
      {"KDFOPS spelled 02", WithHeader(good_, Forged(header, format::kKdfOpsTag, "02")), 1,
       damaged},
      // Nothing in the file proves the salt: only the key made with it can, so a new salt reads
      // as a wrong password.
      {"another salt", WithHeader(good_, Forged(header, format::kKdfSaltTag, std::string(32, 'A'))),
       2, "wrong password"},
      // Line ends are not sealed: a book that went through a tool that changes them still opens.
      {"LF line ends", Replaced(good_, "\r\n", "\n"), 0, ""},
      {"CR line ends", Replaced(good_, "\r\n", "\r"), 0, ""},
      {"the final line end cut", good_.substr(0, good_.size() - 2), 0, ""},
  };
  for (const Case& c : cases) {
    folder_.Write("b.vev", c.file);
    const VevRun run = Run({"list", Book()});
    EXPECT_EQ(run.status, c.status) << c.name << ": " << run.err;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << c.name << ": " << run.err;
    EXPECT_EQ(run.out, c.status == 0 ? "1\ta\n2\tb\n" : "") << c.name;
  }
}

TEST_F(HostileBook, AKeyFarCostlierThanTheProgramsOwnIsDerivedOnlyWhenAllowed) {
  const std::string header = HeaderOf(good_);
  folder_.Write("b.vev", WithHeader(good_, Forged(Forged(header, format::kKdfOpsTag, "32"),
                                                  format::kKdfMemTag, "1073741824")));
  VevRun run = Run({"list", Book()});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("asks for a key that takes about 77 s and 1024 MB"), std::string::npos)
      << run.err;
  EXPECT_NE(run.err.find("--allow-costly-key"), std::string::npos) << run.err;
  run = Run({"grep", "first", Book()});
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.err.find("was not searched"), std::string::npos) << run.err;

  // Four times the program's own time is still taken without a word; more memory is not.
  folder_.Write("b.vev", WithHeader(good_, Forged(header, format::kKdfOpsTag, "1")));
  EXPECT_EQ(Run({"list", Book()}).status, 2) << "derived: another key, so a wrong password";
  const std::string big_memory =
      WithHeader(good_, Forged(Forged(header, format::kKdfOpsTag, "1"), format::kKdfMemTag,
                               std::to_string((513u << 20))));
  folder_.Write("b.vev", big_memory);
  run = Run({"list", Book()});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("about 1 s and 513 MB"), std::string::npos) << run.err;
  run = Run({"list", Book(), "--allow-costly-key"});
  EXPECT_EQ(run.status, 2) << "derived when allowed: " << run.err;
}

}  // namespace
}  // namespace vev::cli::testing
