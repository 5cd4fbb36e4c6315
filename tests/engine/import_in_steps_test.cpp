// Importing text files whose reading, decoding and enciphering run on another thread.
#include <thread>

#include "book_fixture.h"

namespace vev::engine::testing {
namespace {

// The UTF-8 file has a bare LF between its lines and none at the end, while the GBK file ends in
// CR LF, so both line endings are read.
class ImportInSteps : public EngineTest {
 protected:
  void SetUp() override {
    // 中文, which GBK reads too, as other characters.
    WriteFile(dir.path() + "utf8.txt", "\xE4\xB8\xAD\xE6\x96\x87\nline");
    WriteFile(dir.path() + "gbk.txt", Gbk("思路") + "\r\n");
    paths_ = {dir.path() + "utf8.txt", dir.path() + "gbk.txt"};
  }
  std::vector<std::string> paths_;
};

// The direct import is the yardstick: under kGbk the UTF-8 file decodes to other characters, and
// the stepped import must give those same ones.
TEST_F(ImportInSteps, ReadingOnAWorkerAddsWhatADirectImportAdds) {
  for (const text::EncodingChoice encoding :
       {text::EncodingChoice::kAuto, text::EncodingChoice::kGbk}) {
    OpenBook({{"A", "one"}});
    ASSERT_EQ(session.transfer.ImportTextFiles(paths_, encoding), Result::kOk);
    const format::Lines direct = session.book.Lines();
    const std::string direct_status = port.status;

    // Opened afresh so that both imports start from the same single record.
    OpenBook({{"A", "one"}});
    TextImportRequest request;
    ASSERT_EQ(session.transfer.BeginImport(paths_, encoding, request), Result::kOk);
    std::optional<TextImports> imported;
    std::thread worker([&] { imported = ReadTextImports(request); });
    // The worker writes imported by reference, so it is joined before the result is looked at.
    worker.join();
    ASSERT_TRUE(imported);
    ASSERT_EQ(session.transfer.FinishImport(std::move(*imported)), Result::kOk);
    EXPECT_EQ(WithoutIdentities(session.book.Lines()), WithoutIdentities(direct));
    EXPECT_EQ(session.book.Titles(), (std::vector<std::string>{"A", "utf8", "gbk"}));
    EXPECT_EQ(port.status, direct_status);
  }
}

TEST_F(ImportInSteps, AStoppedReadingGivesNothingToAdd) {
  OpenBook({{"A", "one"}});
  TextImportRequest request;
  ASSERT_EQ(session.transfer.BeginImport(paths_, text::EncodingChoice::kAuto, request),
            Result::kOk);
  int steps = 0;
  // The callback answers true for steps 1 to 3 and false at 4; a further call would leave steps at
  // 5.
  EXPECT_FALSE(ReadTextImports(request, [&](std::uint64_t, std::uint64_t) { return ++steps < 4; }));
  EXPECT_EQ(steps, 4) << "it stopped at the first step after the answer";
  EXPECT_FALSE(session.saving.HasUnsavedChanges());
}

}  // namespace
}  // namespace vev::engine::testing
