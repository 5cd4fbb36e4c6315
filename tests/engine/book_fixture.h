#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "engine/book_session.h"
#include "engine/headless_port.h"
#include "format/line_list.h"

namespace vev::engine::testing {

// GBK bytes of a UTF-8 literal.
std::string Gbk(std::string_view utf8);

// A fresh folder under /tmp, removed with everything in it.
class TempFolder {
 public:
  // base: the folder it is made in.
  explicit TempFolder(const std::string& base = "/tmp");
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  // The folder with a trailing '/'.
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

struct RecordSpec {
  RecordSpec(std::string title_, std::string text_, std::string wrap_ = "YES",
             std::string info_ = "")
      : title(std::move(title_)),
        text(std::move(text_)),
        wrap(std::move(wrap_)),
        info(std::move(info_)) {}
  std::string title;  // GBK
  std::string text;   // GBK
  std::string wrap;
  std::string info;
};

// The lines of a book protected by password, built with the real cipher.
format::Lines MakeBookLines(std::string_view password, const std::vector<RecordSpec>& records);
std::string HeaderOf(const RecordSpec& record, std::string_view key);

// Lines with the records' identities taken out, as a version without identities writes them, or
// to compare lines whose records were made apart.
format::Lines WithoutIdentities(format::Lines lines);

void WriteFile(const std::string& path, std::string_view bytes);
std::string ReadFile(const std::string& path);
bool FileExists(const std::string& path);

// The engine on a headless port, with its book folder in a temp folder; the tests drive its
// presenter as the window would.
class EngineTest : public ::testing::Test {
 protected:
  EngineTest();

  std::string PathOf(std::string_view name) const {
    return dir.path() + std::string(name) + ".vev";
  }
  // Writes book "book" with these records and opens it with password.
  void OpenBook(const std::vector<RecordSpec>& records, std::string_view password = "");
  // The same with the empty password, but the last record has no body line (the book has an
  // even number of lines).
  void OpenBookWithoutLastBodyLine(const std::vector<RecordSpec>& records);
  // Record i deciphered straight from BookLines.
  std::string BodyOf(std::size_t i) const;
  std::string TitleInCapOf(std::size_t i) const;
  std::string Key() const { return std::string(session.book.ClassicKey()); }

  TempFolder dir;
  HeadlessPort port;
  BookSession session;
};

}  // namespace vev::engine::testing
