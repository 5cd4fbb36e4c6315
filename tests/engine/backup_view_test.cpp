// An earlier version of the book is shown as a read-only view, read under its own key, and
// written back only by restoring it.
#include <sys/stat.h>

#include "book_fixture.h"
#include "engine/book_backups.h"
#include "engine/book_store.h"

namespace vev::engine::testing {
namespace {

constexpr crypto::KdfLimits kFastLimits{1, 8192};

class BackupView : public EngineTest {
 protected:
  BackupView() { engine.Shelf().SetKdfLimits(kFastLimits); }

  // Replaces record 0's text and saves: the version before becomes a backup.
  void SaveText(std::string text) {
    engine.ListCapClick(0);
    port.editor_text = std::move(text);
    engine.MemoSourceChange();
    ASSERT_EQ(engine.SaveBook(), Result::kOk);
  }
  // The backup holding record text, under password.
  std::string BackupWith(std::string_view text, std::string_view password) {
    for (const RecordPresenter::Backup& backup : engine.Backups()) {
      HeadlessPort other_port;
      BookSession other_session(other_port, dir.path());
      RecordPresenter& other = other_session.presenter;
      (void)other.SetPassword(password);
      if (other.LoadBook(backup.path) == Result::kOk && other.RecordText(0) == text) {
        return backup.path;
      }
    }
    return {};
  }
};

TEST_F(BackupView, AVersionSavedBeforeAPasswordChangeOpensWithItsOwnPassword) {
  OpenBook({{"A", "first"}}, "old");
  SaveText("second");
  ASSERT_EQ(engine.ChangePassword("old", "new"), Result::kOk);
  const std::string backup = BackupWith("first", "old");
  ASSERT_FALSE(backup.empty());
  const std::string book_file = ReadFile(PathOf("book"));

  // The key in force does not open it: nothing changes, the book stays the one open.
  EXPECT_EQ(engine.OpenBackup(backup), Result::kLocked);
  EXPECT_EQ(engine.BookPath(), PathOf("book"));
  EXPECT_FALSE(engine.ViewingBackup());
  EXPECT_EQ(port.editor_text, "second");
  EXPECT_EQ(port.status, Gbk("密码不正确，未打开备份!"));

  ASSERT_EQ(engine.OpenBackup(backup, "old"), Result::kOk);
  EXPECT_TRUE(engine.ViewingBackup());
  EXPECT_EQ(engine.BookPath(), PathOf("book"));
  EXPECT_EQ(port.editor_text, "first");
  EXPECT_FALSE(port.record_editable);
  EXPECT_EQ(port.backup_view, backup.substr(backup.rfind('/') + 1));

  engine.CloseBackupView();
  EXPECT_FALSE(engine.ViewingBackup());
  EXPECT_EQ(port.backup_view, "");
  EXPECT_EQ(port.editor_text, "second");
  EXPECT_TRUE(port.record_editable);
  EXPECT_FALSE(engine.HasUnsavedChanges());
  // The new password still opens the book, whose file was never touched.
  EXPECT_EQ(engine.Unlock("new"), Result::kNoBook);
  engine.Lock();
  EXPECT_EQ(engine.Unlock("new"), Result::kOk);
  EXPECT_EQ(ReadFile(PathOf("book")), book_file);
}

TEST_F(BackupView, AViewIsNeverSavedOverTheBookNorChanged) {
  OpenBook({{"A", "first"}, {"B", "b"}});
  SaveText("second");
  const std::string backup = BackupWith("first", "");
  ASSERT_FALSE(backup.empty());
  const std::string book_file = ReadFile(PathOf("book"));
  const std::size_t backups = engine.Backups().size();

  ASSERT_EQ(engine.OpenBackup(backup), Result::kOk);
  EXPECT_FALSE(engine.HasUnsavedChanges()) << "the generic question has nothing to save";
  port.editor_text = "typed into the view";
  engine.MemoSourceChange();
  port.title_box = "retitled";
  engine.CommitTitleEdit();
  engine.NewSource();
  engine.MoveRecord(+1);
  engine.DelSource();
  EXPECT_EQ(engine.SaveBook(), Result::kRefused);
  EXPECT_EQ(port.status, Gbk("备份只读: 可恢复此版本或关闭备份!"));
  EXPECT_EQ(engine.WriteRecoveryFile(), Result::kOk);
  EXPECT_EQ(engine.ChangePassword("", "x"), Result::kRefused);
  EXPECT_EQ(engine.Document().RecordCount(), 2u);
  EXPECT_EQ(engine.Document().Titles(), (std::vector<std::string>{"A", "B"}));
  EXPECT_EQ(engine.RecordText(0), "first");
  EXPECT_FALSE(engine.HasUnsavedChanges());
  EXPECT_FALSE(FileExists(RecoveryPathOf(PathOf("book"))));
  EXPECT_EQ(ReadFile(PathOf("book")), book_file);
  EXPECT_EQ(engine.Backups().size(), backups);

  // Locking locks the book behind the view; unlocking shows the book.
  engine.Lock();
  EXPECT_FALSE(engine.ViewingBackup());
  ASSERT_EQ(engine.Unlock(""), Result::kOk);
  EXPECT_EQ(port.editor_text, "second");
}

TEST_F(BackupView, UnsavedChangesWaitBehindTheView) {
  OpenBook({{"A", "first"}});
  SaveText("second");
  port.editor_text = "typed, unsaved";
  engine.MemoSourceChange();
  ASSERT_EQ(engine.OpenBackup(BackupWith("first", "")), Result::kOk);
  EXPECT_TRUE(engine.HasUnsavedChanges()) << "the book behind the view has them";
  EXPECT_TRUE(FileExists(RecoveryPathOf(PathOf("book"))));
  engine.CloseBackupView();
  EXPECT_EQ(port.editor_text, "typed, unsaved");
  ASSERT_EQ(engine.SaveBook(), Result::kOk);
  EXPECT_EQ(engine.RecordText(0), "typed, unsaved");
}

// Restoring keeps the book's own password and kind: the version's records are enciphered anew.
TEST_F(BackupView, RestoringWritesTheVersionUnderTheBooksOwnKeyAndKeepsTheOneItReplaces) {
  OpenBook({{"A", "first"}, {"B", "b"}}, "old");
  SaveText("second");
  ASSERT_EQ(engine.ChangePassword("old", "new"), Result::kOk);
  ASSERT_EQ(engine.UpgradeToStrong(), Result::kOk);
  const std::string backup = BackupWith("first", "old");
  ASSERT_FALSE(backup.empty());
  const std::string replaced = ReadFile(PathOf("book"));

  ASSERT_EQ(engine.OpenBackup(backup, "old"), Result::kOk);
  ASSERT_EQ(engine.RestoreViewedBackup(), Result::kOk);
  EXPECT_FALSE(engine.ViewingBackup());
  EXPECT_TRUE(engine.HasUnsavedChanges());
  EXPECT_EQ(engine.Document().Kind(), BookKind::kStrong);
  EXPECT_EQ(port.editor_text, "first");
  EXPECT_TRUE(port.record_editable);
  ASSERT_EQ(engine.SaveBook(), Result::kOk);

  HeadlessPort reader_port;
  BookSession reader_session(reader_port, dir.path());
  RecordPresenter& reader = reader_session.presenter;
  (void)reader.SetPassword("new");
  ASSERT_EQ(reader.LoadBook(PathOf("book")), Result::kOk);
  EXPECT_EQ(reader.Document().Titles(), (std::vector<std::string>{"A", "B"}));
  EXPECT_EQ(reader.RecordText(0), "first");
  EXPECT_EQ(reader.RecordText(1), "b");
  bool kept = false;
  for (const RecordPresenter::Backup& b : engine.Backups())
    kept = kept || ReadFile(b.path) == replaced;
  EXPECT_TRUE(kept) << "the version replaced is a backup now";
}

}  // namespace
}  // namespace vev::engine::testing
