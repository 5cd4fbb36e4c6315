// A save whose writing runs on another thread: it writes the book as it was when the save began,
// and changes made meanwhile stay unsaved.
#include <filesystem>
#include <optional>
#include <thread>

#include "book_fixture.h"
#include "engine/book_fields.h"
#include "format/line_list.h"

namespace vev::engine::testing {
namespace {

// The records' texts in the book file at path (under the empty password).
std::vector<std::string> TextsIn(const std::string& path) {
  Book book;
  BookStore store;
  book.SetPassword("");
  if (store.Open(book, path, false) != Result::kOk) return {};
  std::vector<std::string> texts;
  for (std::size_t i = 0; i < book.RecordCount(); ++i) texts.push_back(TextOf(book, i));
  return texts;
}

class SaveInSteps : public EngineTest {
 protected:
  // Begins a save, runs its writing on another thread while here runs, and finishes it.
  Result SaveOnWorker(const std::function<void()>& meanwhile = [] {}) {
    BookSave save;
    if (Result begun = session.saving.BeginSaveBook(save); begun != Result::kOk) return begun;
    for (;;) {
      BookSaveDone done;
      std::thread worker([&] { done = RunSave(save); });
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
  // The same file but for when the typed record last changed, which its identity records.
  EXPECT_EQ(WithoutIdentities(format::SplitLines(ReadFile(PathOf("book")))),
            WithoutIdentities(format::SplitLines(direct)));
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
  const SaveStep found = session.saving.FinishSaveBook(save, RunSave(save));
  EXPECT_TRUE(found.changed_on_disk);
  EXPECT_FALSE(found.next);
  EXPECT_EQ(port.changed_on_disk_questions, 0);
  SaveStep answered = session.saving.AnswerChangedOnDisk(save, ChangedOnDiskAnswer::kOverwrite);
  ASSERT_TRUE(answered.next);
  EXPECT_EQ(session.saving.FinishSaveBook(*answered.next, RunSave(*answered.next)).result,
            Result::kOk);
  EXPECT_EQ(port.changed_on_disk_questions, 0);
  EXPECT_NE(ReadFile(PathOf("book")).find(session.book.Lines()[2]), std::string::npos);
}

// The editor's text is taken as the save begins but made (converted and sealed) by the worker
// that writes the book, so the book's lines stay as they were until the save is finished. What
// the user does meanwhile then decides what stays unsaved; nothing typed is lost either way.
TEST_F(SaveInSteps, TheEditorsTextIsSealedByTheWorkerAndWhatIsDoneMeanwhileIsKept) {
  struct Case {
    const char* name;
    std::function<void()> meanwhile;
    std::vector<std::string> texts;  // the records' texts afterwards
    std::optional<bool> unsaved;     // when the outcome is certain
  };
  const std::vector<Case> cases{
      {"nothing", [] {}, {"typed", "two"}, false},
      {"typing on", [this] { TypeIntoRecord("A", "typed on"); }, {"typed on", "two"}, true},
      {"leaving the record",
       [this] { session.records.ListCapClick(1); },
       {"typed", "two"},
       std::nullopt},
      {"moving it down", [this] { session.records.MoveRecord(1); }, {"two", "typed"}, true},
      {"retitling it",
       [this] {
         port.title_box = "new";
         session.records.CommitTitleEdit();
       },
       {"typed", "two"},
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OpenBook({{"A", "one"}, {"B", "two"}});
    session.records.ListCapClick(0);
    TypeIntoRecord("A", "typed");
    const format::Lines before = session.book.Lines();
    BookSave save;
    ASSERT_EQ(session.saving.BeginSaveBook(save), Result::kOk);
    EXPECT_TRUE(save.pending);
    EXPECT_EQ(session.book.Lines(), before) << "nothing sealed on the engine's thread";
    BookSaveDone done;
    std::thread worker([&] { done = RunSave(save); });
    c.meanwhile();
    worker.join();
    ASSERT_EQ(session.saving.FinishSaveBook(save, done).result, Result::kOk);

    EXPECT_EQ(TextsIn(PathOf("book")), (std::vector<std::string>{"typed", "two"}));
    if (c.unsaved) {
      EXPECT_EQ(session.saving.HasUnsavedChanges(), *c.unsaved);
    }
    for (std::size_t i = 0; i < c.texts.size(); ++i) {
      EXPECT_EQ(session.records.RecordText(i), c.texts[i]) << i;
    }
    ASSERT_EQ(session.saving.SaveBook(), Result::kOk);
    EXPECT_FALSE(session.saving.HasUnsavedChanges());
    EXPECT_EQ(TextsIn(PathOf("book")), c.texts) << "the next save writes the rest";
  }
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
