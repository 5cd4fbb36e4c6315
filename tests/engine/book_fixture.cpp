/*
 * Builds books for the engine tests and looks at them beneath the presenters. MakeBookLines
 * enciphers the records under a key derived from the password, and OpenBook writes those lines to
 * a file and loads it through the session. BodyOf and TitleInCapOf then decipher the session's own
 * lines with its current key, so a test can check what the book holds and not just what is shown.
 */
#include "book_fixture.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "crypto/fast_hash.h"
#include "crypto/mseq.h"
#include "format/book_layout.h"
#include "format/tag_fields.h"
#include "text/gb_codec.h"

namespace vev::engine::testing {

std::string Gbk(std::string_view utf8) {
  return text::BytesFromUtf8(utf8);
}

TempFolder::TempFolder(const std::string& base) {
  std::string pattern = base + "/vev-engine-XXXXXX";
  // mkdtemp replaces the six X's in place, so pattern holds the real name afterwards.
  if (::mkdtemp(pattern.data()) == nullptr) std::abort();
  path_ = pattern + "/";
}

TempFolder::~TempFolder() {
  std::error_code ec;
  // The overload with an error code does not throw on a failed removal, which would end the
  // program inside a destructor.
  std::filesystem::remove_all(path_, ec);
}

std::string HeaderOf(const RecordSpec& record, std::string_view key) {
  // Title and information are enciphered, while the wrap value is written as it stands.
  return "<CAP>" + crypto::EncryptToHex(record.title, key) + "<TYPE>SRC<INF>" +
         crypto::EncryptToHex(record.info, key) + "<WRAP>" + record.wrap + "<MARK>1<>";
}

format::Lines MakeBookLines(std::string_view password, const std::vector<RecordSpec>& records) {
  const std::string key = crypto::DeriveBookKey(password);
  format::Lines lines{format::NewBookHeader(crypto::FastHash16Hex(key))};
  for (const RecordSpec& record : records) {
    lines.push_back(HeaderOf(record, key));
    lines.push_back(crypto::EncryptToHex(record.text, key));
  }
  return lines;
}

void WriteFile(const std::string& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  ASSERT_TRUE(out.good()) << path;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  // A file that cannot be opened gives an empty string, the same as an empty file.
  text << in.rdbuf();
  return text.str();
}

bool FileExists(const std::string& path) {
  return std::filesystem::exists(path);
}

EngineTest::EngineTest() : session(port, dir.path()) {
  session.books.Startup(dir.path(), "");
}

void EngineTest::OpenBook(const std::vector<RecordSpec>& records, std::string_view password) {
  WriteFile(PathOf("book"), format::JoinLines(MakeBookLines(password, records)));
  // Set before loading, as LoadBook opens the file with the password in force.
  session.books.SetPassword(password);
  ASSERT_EQ(session.books.LoadBook(PathOf("book")), Result::kOk);
}

void EngineTest::OpenBookWithoutLastBodyLine(const std::vector<RecordSpec>& records) {
  format::Lines lines = MakeBookLines("", records);
  // Needs at least one record, or the book's own header would be removed.
  lines.pop_back();
  WriteFile(PathOf("book"), format::JoinLines(lines));
  session.books.SetPassword("");
  ASSERT_EQ(session.books.LoadBook(PathOf("book")), Result::kOk);
}

std::string EngineTest::BodyOf(std::size_t i) const {
  return crypto::DecryptFromHex(session.book.Lines().at(format::BodyLineOf(i)), Key());
}

std::string EngineTest::TitleInCapOf(std::size_t i) const {
  return crypto::DecryptFromHex(
      format::GetTagValue(session.book.Lines().at(format::HeaderLineOf(i)), "CAP"), Key());
}

format::Lines WithoutIdentities(format::Lines lines) {
  for (std::size_t line = 1; line < lines.size(); line += 2) {
    std::string header(lines[line]);
    const std::size_t at = header.find("<RID>");
    if (at == std::string::npos) continue;
    // Cuts from the tag up to the next '<', searched from at + 1 to pass the tag's own:
    // "<CAP>x<RID>7<MARK>1<>" becomes "<CAP>x<MARK>1<>".
    header.erase(at, header.find('<', at + 1) - at);
    lines.Set(line, std::move(header));
  }
  return lines;
}

}  // namespace vev::engine::testing
