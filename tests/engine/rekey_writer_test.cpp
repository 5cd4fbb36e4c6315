// A password change written record by record: the file is the one the whole re-keyed book would
// make, it opens under the new password only, and a write that fails leaves the old book as it
// was.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "book_fixture.h"
#include "crypto/hex16.h"
#include "engine/book.h"
#include "engine/book_backups.h"
#include "engine/book_fields.h"
#include "engine/book_file.h"
#include "engine/book_rekey.h"
#include "engine/book_store.h"
#include "engine/rekeyer.h"
#include "format/book_layout.h"
#include "format/field_names.h"
#include "format/tag_fields.h"

namespace vev::engine {
namespace {

using testing::Gbk;
using testing::ReadFile;
using testing::TempFolder;

constexpr crypto::KdfLimits kFastLimits{1, 8192};

// count GBK bytes of numbered lines, different for every seed.
std::string TextOf(std::size_t count, int seed) {
  std::string text;
  const std::string line = Gbk("中文的一行，") + std::to_string(seed);
  while (text.size() < count) text += line + std::to_string(text.size()) + "\r\n";
  text.resize(count);
  return text;
}

class ReKeyWriter : public ::testing::TestWithParam<bool> {
 protected:
  bool strong() const { return GetParam(); }

  // A book under "old": small records over several batches, large bodies on both sides of what
  // goes in pieces, an empty text, an included book (plain in a classic book), and a title and
  // information in Chinese.
  void MakeBook() {
    ASSERT_EQ(CreateBookFile(path, "old", strong(), kFastLimits), Result::kOk);
    book.SetPassword("old");
    ASSERT_EQ(store.Open(book, path), Result::kOk);
    for (int i = 0; i < 40; ++i)
      book.Append(Gbk("小") + std::to_string(i), "TXT", TextOf(60000, i));
    book.Append(Gbk("大的"), "TXT", TextOf((1 << 20) + 100, 90));
    book.Append("empty", "TXT", "");
    book.Append("just below", "TXT", TextOf((1 << 20) / 2 - 50, 91));
    book.Append("included", format::kTypeBook, crypto::StrToHex(TextOf(5000, 92)));
    book.Append("just above", "TXT", TextOf((1 << 20) / 2 + 50, 93));
    std::string header(HeaderOf(book, 1));
    format::SetTagValue(header, format::kInfTag, SealFor(book, Gbk("信息"), 1, FieldKind::kInfo));
    book.SetHeader(1, std::move(header));
    ASSERT_EQ(store.Write(book, path), Result::kOk);
    for (std::size_t i = 0; i < book.RecordCount(); ++i) {
      titles.emplace_back(book.Titles()[i]);
      // A classic book keeps an included book's lines as they are, which no key reads.
      const bool plain = !strong() && i == kIncluded;
      texts.push_back(plain ? std::string(book.Lines()[format::BodyLineOf(i)]) : TextOf(book, i));
    }
  }

  // Every record of the book at path under password is the one made.
  void ExpectRecordsUnder(std::string_view password) {
    Book reread;
    BookStore other;
    reread.SetPassword(password);
    ASSERT_EQ(other.Open(reread, path), Result::kOk);
    ASSERT_EQ(reread.RecordCount(), titles.size());
    for (std::size_t i = 0; i < titles.size(); ++i) {
      EXPECT_EQ(reread.Titles()[i], titles[i]) << i;
      const bool plain = !strong() && i == kIncluded;
      EXPECT_TRUE((plain ? std::string(reread.Lines()[format::BodyLineOf(i)])
                         : TextOf(reread, i)) == texts[i])
          << i;
    }
    EXPECT_EQ(InfoOf(reread, 1), Gbk("信息"));
  }

  static constexpr std::size_t kIncluded = 43;
  TempFolder dir;
  std::string path = dir.path() + "book.vev";
  Book book;
  BookStore store;
  std::vector<std::string> titles;
  std::vector<std::string> texts;
};

// The lines written for lines, and those that re-keying the whole book in memory makes.
struct Written {
  std::string file;
  std::string whole;
};

Written BothWays(const format::Lines& lines, const std::shared_ptr<const BookCipher>& from,
                 const std::string& folder) {
  ReKeyJob job;
  job.lines = lines;
  job.from = from;
  job.fresh = crypto::SecureBytes(std::string_view("new"));
  job.kind = from->Kind();
  job.limits = kFastLimits;
  job.cap_max_len = "128";
  const ReKeyDone done = RunReKey(job);
  EXPECT_EQ(done.outcome, ReKeyOutcome::kDone);
  const std::optional<NewKey> key = MakeNewKey(job);
  EXPECT_TRUE(key);
  const std::string path = folder + "written";
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  FileSink sink(fd);
  bool damaged = true;
  EXPECT_TRUE(WriteReKeyed(lines, *from, *key, sink, damaged));
  EXPECT_FALSE(damaged);
  ::close(fd);
  return {ReadFile(path), format::JoinLines(done.lines)};
}

// A classic book comes out byte for byte as before; a strong one, whose every seal has a nonce
// of its own, line for line of the same sizes, under a header that seals its lines. With and
// without the last record's body line.
TEST_P(ReKeyWriter, WritesTheBytesOfTheWholeBookReKeyed) {
  MakeBook();
  format::Lines without_last_body = book.Lines();
  without_last_body.pop_back();
  for (const format::Lines& lines : {book.Lines(), without_last_body}) {
    const Written written = BothWays(lines, book.Cipher(), dir.path());
    if (!strong()) {
      EXPECT_TRUE(written.file == written.whole);
      continue;
    }
    const format::Lines file = format::SplitLines(written.file);
    const format::Lines whole = format::SplitLines(written.whole);
    ASSERT_EQ(file.size(), whole.size());
    for (std::size_t i = 0; i < file.size(); ++i) EXPECT_EQ(file[i].size(), whole[i].size()) << i;
    OpenedCipher opened = CipherForBook(file[0], "new");
    ASSERT_EQ(opened.verdict, Verdict::kOk);
    // (A strong book always has its last body line.)
    if (file.size() % 2 == 1) {
      EXPECT_EQ(opened.cipher->VerifyLines(file), Verdict::kOk);
    }
  }
}

TEST_P(ReKeyWriter, TheStoreWritesABookThatOpensUnderTheNewPasswordOnly) {
  MakeBook();
  ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
  const std::string before = ReadFile(path);
  ASSERT_EQ(store.WriteReKeyed(book, "new", path), Result::kOk);
  EXPECT_FALSE(book.Ready());
  ExpectRecordsUnder("new");
  Book old;
  old.SetPassword("old");
  EXPECT_EQ(BookStore().Open(old, path), Result::kLocked);
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640);
  bool kept = false;
  for (const BackupEntry& backup : ListBackups(path))
    kept = kept || ReadFile(backup.path) == before;
  EXPECT_TRUE(kept) << "the old version is kept as a backup";
}

// Writes beyond a size fail (also for root): the book stays as it was, with nothing beside it.
TEST_P(ReKeyWriter, AFailedWriteLeavesTheOldBook) {
  MakeBook();
  const std::string before = ReadFile(path);
  rlimit old_limit{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old_limit), 0);
  rlimit limit = old_limit;
  limit.rlim_cur = before.size() / 2;
  auto old_handler = ::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
  const Result result = store.WriteReKeyed(book, "new", path);
  ::setrlimit(RLIMIT_FSIZE, &old_limit);
  ::signal(SIGXFSZ, old_handler);

  EXPECT_EQ(result, Result::kWriteFailed);
  EXPECT_TRUE(ReadFile(path) == before);
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    const std::string name = entry.path().filename().string();
    EXPECT_TRUE(name == "book.vev" || name == ".veltrax-backups") << "left behind: " << name;
  }
  ExpectRecordsUnder("old");
}

// A strong value that no longer opens, small or large, stops the write: nothing is replaced.
TEST(ReKeyWriterStrong, AValueThatDoesNotOpenStopsTheWrite) {
  TempFolder dir;
  const std::string path = dir.path() + "book.vev";
  ASSERT_EQ(CreateBookFile(path, "old", true, kFastLimits), Result::kOk);
  Book book;
  BookStore store;
  book.SetPassword("old");
  ASSERT_EQ(store.Open(book, path), Result::kOk);
  book.Append("small", "TXT", TextOf(1000, 1));
  book.Append("large", "TXT", TextOf(2 << 20, 2));
  for (std::size_t line : {format::BodyLineOf(0), format::BodyLineOf(1)}) {
    format::Lines lines = book.Lines();
    std::string body(lines[line]);
    body[body.size() / 2] = body[body.size() / 2] == '0' ? '1' : '0';
    lines.Set(line, std::move(body));
    ReKeyJob job = ReKeyJobFor(book, "new");
    const std::optional<NewKey> key = MakeNewKey(job);
    ASSERT_TRUE(key);
    const int fd = ::open((dir.path() + "written").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    FileSink sink(fd);
    bool damaged = false;
    EXPECT_FALSE(WriteReKeyed(lines, *book.Cipher(), *key, sink, damaged)) << line;
    EXPECT_TRUE(damaged) << line;
    ::close(fd);
  }
}

INSTANTIATE_TEST_SUITE_P(ClassicAndStrong, ReKeyWriter, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? "Strong" : "Classic";
                         });

}  // namespace
}  // namespace vev::engine
