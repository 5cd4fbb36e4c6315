// The recovery file holds the changed records only, applies to the version of the book's file it
// was made from and to no other, and a damaged or planted one is neither offered nor touched.
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>

#include "book_fixture.h"
#include "crypto/sodium_box.h"
#include "engine/book.h"
#include "engine/book_store.h"
#include "format/tag_fields.h"

namespace vev::engine::testing {
namespace {

namespace fs = std::filesystem;

constexpr crypto::KdfLimits kFastLimits{1, 8192};

std::int64_t SizeOf(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? st.st_size : -1;
}

std::string TextOf(int i) {
  return std::string(4096, static_cast<char>('a' + i % 26));
}

// 200 records of 4 KB each.
std::vector<RecordSpec> ManyRecords() {
  std::vector<RecordSpec> records;
  for (int i = 0; i < 200; ++i) {
    records.emplace_back("T" + std::to_string(i), TextOf(i));
  }
  return records;
}

class RecoveryFile : public EngineTest {
 protected:
  RecoveryFile() { session.shelf.SetKdfLimits(kFastLimits); }

  std::string Recovery() const { return RecoveryPathOf(PathOf("book")); }
  void Type(int record, std::string text) {
    session.records.ListCapClick(record);
    port.editor_text = std::move(text);
    session.records.MemoSourceChange();
  }
  // The files of the book's folder, by name.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir.path())) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }
  // Another program saves the book with record 0's text changed.
  void ChangeOnDisk() {
    Book book;
    BookStore store;
    book.SetPassword(session.book.Password());
    ASSERT_EQ(store.Open(book, PathOf("book")), Result::kOk);
    book.SetText(0, "theirs");
    ASSERT_EQ(store.Write(book, PathOf("book")), Result::kOk);
  }
  // Reads the book as the next run of the window would, taking what is offered.
  void Restart() {
    port.recover_answer = RecoverAnswer::kRecover;
    port.recover_questions = 0;
    ASSERT_EQ(session.books.LoadBook(PathOf("book")), Result::kOk);
  }
};

TEST_F(RecoveryFile, OneTypedCharacterWritesTheChangedRecordNotTheBook) {
  for (const bool strong : {false, true}) {
    SCOPED_TRACE(strong ? "strong" : "classic");
    OpenBook(ManyRecords());
    // Upgrading saves every line anew, so these are compared by their bytes, not their places.
    if (strong) {
      ASSERT_EQ(session.keys.UpgradeToStrong(), Result::kOk);
    }
    ASSERT_GT(SizeOf(PathOf("book")), 1'600'000);

    Type(100, session.records.RecordText(100) + "x");
    ASSERT_EQ(session.recovery.WriteRecoveryFile(), Result::kOk);
    EXPECT_LT(SizeOf(Recovery()), 20'000) << "one record and the header, not the book";
    struct stat st {};
    ASSERT_EQ(::stat(Recovery().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // A record deleted shifts the lines after it; a strong book seals them again for their new
    // places, so there the file holds them all.
    session.records.ListCapClick(10);
    session.records.DelSource();
    Type(0, "typed-plain-text");
    ASSERT_EQ(session.recovery.WriteRecoveryFile(), Result::kOk);
    if (!strong) {
      EXPECT_LT(SizeOf(Recovery()), 20'000);
    }
    EXPECT_EQ(ReadFile(Recovery()).find("typed-plain-text"), std::string::npos);

    Restart();
    EXPECT_EQ(port.recover_questions, 1);
    ASSERT_EQ(session.book.RecordCount(), 199u);
    EXPECT_EQ(session.records.RecordText(0), "typed-plain-text");
    EXPECT_EQ(session.book.Titles()[10], "T11");
    EXPECT_EQ(session.records.RecordText(99), TextOf(100) + "x");
    EXPECT_EQ(session.records.RecordText(198), TextOf(199));
    ASSERT_EQ(session.saving.SaveBook(), Result::kOk);
    EXPECT_FALSE(FileExists(Recovery()));
  }
}

TEST_F(RecoveryFile, ChangesAfterASaveAreWrittenAgainstTheFileSaved) {
  OpenBook(ManyRecords());
  Type(5, "saved");
  session.records.NewSource();
  ASSERT_EQ(session.saving.SaveBook(), Result::kOk);
  Type(6, "unsaved");
  ASSERT_EQ(session.recovery.WriteRecoveryFile(), Result::kOk);
  EXPECT_LT(SizeOf(Recovery()), 20'000);

  Restart();
  EXPECT_EQ(port.recover_questions, 1);
  EXPECT_EQ(session.book.RecordCount(), 201u);
  EXPECT_EQ(session.records.RecordText(5), "saved");
  EXPECT_EQ(session.records.RecordText(6), "unsaved");
  EXPECT_EQ(session.records.RecordText(7), TextOf(7));
}

// However close in time the two writes were: another version of the file is never patched.
TEST_F(RecoveryFile, ARecoveryFileForAnotherVersionOfTheBookIsKeptAsideNotApplied) {
  OpenBook({{"A", "one"}, {"B", "two"}});
  Type(1, "typed here");
  ChangeOnDisk();
  ASSERT_EQ(session.recovery.WriteRecoveryFile(), Result::kOk);
  const std::string recovery = ReadFile(Recovery());
  // The recovery file even looks newer than the book.
  const struct timespec later[2] = {{0, UTIME_OMIT}, {::time(nullptr) + 60, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, Recovery().c_str(), later, 0), 0);

  Restart();
  EXPECT_EQ(port.recover_questions, 0);
  EXPECT_EQ(session.records.RecordText(0), "theirs");
  EXPECT_EQ(session.records.RecordText(1), "two");
  EXPECT_FALSE(session.saving.HasUnsavedChanges());
  EXPECT_FALSE(FileExists(Recovery()));
  const std::vector<std::string> names = Names();
  const auto kept = std::find_if(names.begin(), names.end(), [](const std::string& name) {
    return name.starts_with(".book.vev.recovery-");
  });
  ASSERT_NE(kept, names.end());
  EXPECT_EQ(ReadFile(dir.path() + *kept), recovery);
  EXPECT_EQ(port.status, Gbk("电子书文件已改变，未保存的修改无法恢复，已保留为: ") + *kept);

  // Later changes have a recovery file of their own; the kept one stays as it is.
  Type(1, "typed again");
  ASSERT_EQ(session.recovery.WriteRecoveryFile(), Result::kOk);
  EXPECT_EQ(ReadFile(dir.path() + *kept), recovery);
  Restart();
  EXPECT_EQ(port.recover_questions, 1);
  EXPECT_EQ(session.records.RecordText(1), "typed again");
}

TEST_F(RecoveryFile, ADamagedOrPlantedRecoveryFileIsNeitherOfferedNorTouched) {
  OpenBook({{"A", "one"}, {"B", "two"}});
  Type(1, "typed here");
  ASSERT_EQ(session.recovery.WriteRecoveryFile(), Result::kOk);
  const format::Lines written = format::SplitLines(ReadFile(Recovery()));
  ASSERT_TRUE(written.back().starts_with('+')) << "the changed text comes last";
  const std::size_t total = std::stoul(format::GetTagValue(written[0], "LINES"));
  const auto header = [&](std::string_view lines, std::string_view hash = {}) {
    std::string line(written[0]);
    format::SetTagValue(line, "LINES", lines);
    if (!hash.empty()) format::SetTagValue(line, "BASEHASH", hash);
    return line + "\r\n";
  };
  std::string steps;
  for (std::size_t i = 1; i < written.size(); ++i) steps += std::string(written[i]) + "\r\n";
  const std::string counted = header(std::to_string(total));
  const std::string one_more = header(std::to_string(total + 1));
  struct Case {
    const char* what;
    std::string bytes;
  };
  const std::vector<Case> cases = {
      {"empty", ""},
      {"not a recovery file", "hello\r\n"},
      {"a whole copy of the book, as older versions wrote",
       format::JoinLines(session.book.Lines())},
      {"no line count", header("") + steps},
      {"a line count that is no number", header("-1") + steps},
      {"a copy beyond the book", one_more + steps + "=4,2\r\n"},
      {"a copy too large to count", one_more + steps + "=0,99999999999999999999999\r\n"},
      {"more copied than the book has", header(std::to_string(total + 5)) + steps + "=0,5\r\n"},
      {"an empty copy", one_more + steps + "=0,0\r\n"},
      {"fewer lines than counted", one_more + steps},
      {"more lines than counted", counted + steps + "+\r\n"},
      {"an unknown step", one_more + steps + "-x\r\n"},
      {"of another version, and not whole",
       header(std::to_string(total + 1), std::string(32, '0')) + steps},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteFile(Recovery(), c.bytes);
    ASSERT_EQ(::chmod(Recovery().c_str(), 0600), 0);
    const std::vector<std::string> before = Names();
    Restart();
    EXPECT_EQ(port.recover_questions, 0);
    EXPECT_FALSE(session.saving.HasUnsavedChanges());
    EXPECT_EQ(session.records.RecordText(1), "two");
    EXPECT_EQ(Names(), before);
    EXPECT_EQ(ReadFile(Recovery()), c.bytes);
  }
  // Put together again as written, it is offered: the cases above fail for their own fault.
  WriteFile(Recovery(), counted + steps);
  Restart();
  EXPECT_EQ(port.recover_questions, 1);
  EXPECT_EQ(session.records.RecordText(1), "typed here");
}

}  // namespace
}  // namespace vev::engine::testing
