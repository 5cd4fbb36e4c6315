// A save whose writing runs on another thread: it writes the book as it was when the save began,
// and changes made meanwhile stay unsaved.
#include <filesystem>
#include <thread>

#include "book_fixture.h"

namespace vev::engine::testing {
namespace {

class SaveInSteps : public EngineTest {
 protected:
  // Begins a save, runs its writing on another thread while here runs, and finishes it.
  Result SaveOnWorker(const std::function<void()>& meanwhile = [] {}) {
    BookSave save;
    if (Result begun = session.saving.BeginSaveBook(save); begun != Result::kOk) return begun;
    for (;;) {
      BookSaveDone done;
      std::thread worker([&] { done = RunSaveJob(save.job); });
      meanwhile();
      worker.join();
      SaveStep step = session.saving.FinishSaveBook(save, done);
      if (step.changed_on_disk) step = session.saving.AskChangedOnDisk(save);
      if (!step.next) return step.result;
      save = std::move(*step.next);
    }
  }
  // The open book gets a new title in its box and new text in its editor, both still pending.
  void TypeIntoRecord(const std::string& title, const std::string& text) {
    port.title_box = title;
    port.editor_text = text;
    session.records.MemoSourceChange();
  }
  std::vector<std::string> BackupNames() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path() + ".veltrax-backups"))
      names.push_back(entry.path().filename().string());
    return names;
  }
};

TEST_F(SaveInSteps, WritesTheSameFileAsADirectSaveWithBackupAndRecoveryFileHandled) {
  const std::vector<RecordSpec> records{{"A", "one"}, {"B", "two"}};
  OpenBook(records);
  session.records.ListCapClick(1);
  TypeIntoRecord("title", "typed");
  ASSERT_EQ(session.saving.SaveBook(), Result::kOk);
  const std::string direct = ReadFile(PathOf("book"));

  OpenBook(records);
  session.records.ListCapClick(1);
  TypeIntoRecord("title", "typed");
  ASSERT_EQ(session.recovery.WriteRecoveryFile(), Result::kOk);
  ASSERT_EQ(SaveOnWorker(), Result::kOk);
  EXPECT_EQ(ReadFile(PathOf("book")), direct);
  EXPECT_FALSE(session.saving.HasUnsavedChanges());
  EXPECT_FALSE(session.saving.Saving());
  EXPECT_EQ(port.status, Gbk("保存成功!"));
  EXPECT_FALSE(FileExists(dir.path() + ".book.vev.recovery"));
  EXPECT_EQ(BackupNames().size(), 2u) << "each save kept the version it replaced";
}

TEST_F(SaveInSteps, ChangesMadeWhileTheWriteRunsStayUnsavedAndAreNotWritten) {
  OpenBook({{"A", "one"}, {"B", "two"}});
  session.records.ListCapClick(0);
  TypeIntoRecord("A", "saved text");
  ASSERT_EQ(SaveOnWorker([this] {
              // The user goes on typing, and even moves to another record, which commits it.
              TypeIntoRecord("A", "typed during the save");
              session.records.ListCapClick(1);
              TypeIntoRecord("new title", "two");
              EXPECT_EQ(session.saving.SaveBook(), Result::kBusy) << "one save at a time";
              EXPECT_EQ(session.books.LoadBook(PathOf("book")), Result::kBusy);
            }),
            Result::kOk);
  EXPECT_TRUE(session.saving.HasUnsavedChanges());
  EXPECT_EQ(session.records.RecordText(0), "typed during the save");

  HeadlessPort fresh_port;
  BookSession fresh_session(fresh_port, dir.path());
  fresh_session.books.SetPassword("");
  ASSERT_EQ(fresh_session.books.LoadBook(PathOf("book"), /*select_first=*/false), Result::kOk);
  EXPECT_EQ(fresh_session.records.RecordText(0), "saved text");
  EXPECT_EQ(fresh_session.book.Titles(), (std::vector<std::string>{"A", "B"}));
}

// Finishing the write asks nothing: it reports the changed file, and the question comes after.
TEST_F(SaveInSteps, FinishingAWriteOverAChangedFileAsksNothing) {
  OpenBook({{"A", "one"}});
  session.records.ListCapClick(0);
  TypeIntoRecord("A", "mine");
  WriteFile(PathOf("book"), format::JoinLines(MakeBookLines("", {{"A", "theirs"}})));
  BookSave save;
  ASSERT_EQ(session.saving.BeginSaveBook(save), Result::kOk);
  const SaveStep found = session.saving.FinishSaveBook(save, RunSaveJob(save.job));
  EXPECT_TRUE(found.changed_on_disk);
  EXPECT_FALSE(found.next);
  EXPECT_EQ(port.changed_on_disk_questions, 0);
  const SaveStep answered =
      session.saving.AnswerChangedOnDisk(save, ChangedOnDiskAnswer::kOverwrite);
  ASSERT_TRUE(answered.next);
  EXPECT_EQ(session.saving.FinishSaveBook(*answered.next, RunSaveJob(answered.next->job)).result,
            Result::kOk);
  EXPECT_EQ(port.changed_on_disk_questions, 0);
  EXPECT_NE(ReadFile(PathOf("book")).find(session.book.Lines()[2]), std::string::npos);
}

TEST_F(SaveInSteps, TheAnswerAboutAChangedFileIsTheNextWrite) {
  OpenBook({{"A", "one"}});
  session.records.ListCapClick(0);
  TypeIntoRecord("A", "mine");
  WriteFile(PathOf("book"), format::JoinLines(MakeBookLines("", {{"A", "theirs"}})));
  port.changed_on_disk_answer = ChangedOnDiskAnswer::kOverwrite;
  ASSERT_EQ(SaveOnWorker(), Result::kOk);
  EXPECT_EQ(port.changed_on_disk_questions, 1);
  EXPECT_FALSE(session.saving.HasUnsavedChanges());
  ASSERT_EQ(session.books.LoadBook(PathOf("book")), Result::kOk);
  EXPECT_EQ(session.records.RecordText(0), "mine");
}

}  // namespace
}  // namespace vev::engine::testing
