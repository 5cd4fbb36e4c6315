// An earlier version of the book is shown as a read-only view, read under its own key, and
// written back only by restoring it.
#include <sys/stat.h>

#include "book_fixture.h"
#include "engine/book_backups.h"
#include "engine/book_fields.h"
#include "engine/book_store.h"

namespace vev::engine::testing {
namespace {

// Given to the shelf in the fixture's constructor, so the limits hold before a test body opens a
// book or upgrades one to strong.
constexpr crypto::KdfLimits kFastLimits{1, 8192};

// The tests get their backups by saving over an open book: SaveText makes one and BackupWith finds
// it again by content, as the tests do not know the path a backup is given.
class BackupView : public EngineTest {
 protected:
  BackupView() { session.shelf.SetKdfLimits(kFastLimits); }

  // Replaces record 0's text and saves: the version before becomes a backup.
  void SaveText(std::string text) {
    // Record 0 has to be the current one before the text goes in. Setting editor_text only fills a
    // field of the port; the MemoSourceChange call is what tells the presenter of the edit.
    session.records.ListCapClick(0);
    port.editor_text = std::move(text);
    session.records.MemoSourceChange();
    // A failing ASSERT returns from this helper only. The test that called it is marked failed but
    // runs on.
    ASSERT_EQ(session.saving.SaveBook(), Result::kOk);
  }
  // The backup holding record text, under password.
  std::string BackupWith(std::string_view text, std::string_view password) {
    for (const BackupPresenter::Backup& backup : session.backups.Backups()) {
      HeadlessPort other_port;
      // Each candidate is loaded in a session and port of its own, so the search leaves the tested
      // session's book, key and view as they were. The password is set first, since LoadBook opens
      // the file with it.
      BookSession other_session(other_port, dir.path());
      (void)other_session.books.SetPassword(password);
      // The text is read only after a successful load; a backup that does not open under password
      // is passed over.
      if (other_session.books.LoadBook(backup.path) == Result::kOk &&
          other_session.records.RecordText(0) == text) {
        return backup.path;
      }
    }
    // An empty path means that no backup opens under password with this text in record 0.
    return {};
  }
};

TEST_F(BackupView, AVersionSavedBeforeAPasswordChangeOpensWithItsOwnPassword) {
  OpenBook({{"A", "first"}}, "old");
  SaveText("second");
  ASSERT_EQ(session.keys.ChangePassword("old", "new"), Result::kOk);
  const std::string backup = BackupWith("first", "old");
  ASSERT_FALSE(backup.empty());
  // Taken after the password change and before the first attempt to open the backup, so the
  // comparison at the end covers the refused view, the opened one and its closing.
  const std::string book_file = ReadFile(PathOf("book"));

  // The key in force does not open it: nothing changes, the book stays the one open.
  EXPECT_EQ(session.backups.OpenBackup(backup), Result::kLocked);
  EXPECT_EQ(session.books.BookPath(), PathOf("book"));
  EXPECT_FALSE(session.backups.ViewingBackup());
  EXPECT_EQ(port.editor_text, "second");
  EXPECT_EQ(port.status, Gbk("密码不正确，未打开备份!"));

  ASSERT_EQ(session.backups.OpenBackup(backup, "old"), Result::kOk);
  EXPECT_TRUE(session.backups.ViewingBackup());
  // While a backup is shown, BookPath still names the book itself; only ViewingBackup and the port
  // tell that a view is open.
  EXPECT_EQ(session.books.BookPath(), PathOf("book"));
  EXPECT_EQ(port.editor_text, "first");
  EXPECT_FALSE(port.record_editable);
  // The port gets the file name without its folder: for "/tmp/d/b.vev" rfind finds the last slash
  // and the part after it is "b.vev".
  EXPECT_EQ(port.backup_view, backup.substr(backup.rfind('/') + 1));

  session.backups.CloseBackupView();
  EXPECT_FALSE(session.backups.ViewingBackup());
  EXPECT_EQ(port.backup_view, "");
  EXPECT_EQ(port.editor_text, "second");
  EXPECT_TRUE(port.record_editable);
  EXPECT_FALSE(session.saving.HasUnsavedChanges());
  // The new password still opens the book, whose file was never touched.
  EXPECT_EQ(session.keys.Unlock("new"), Result::kNoBook);
  // Unlock gives kNoBook while no book is locked, so the book must be locked before the new
  // password can be tried on it.
  session.keys.Lock();
  EXPECT_EQ(session.keys.Unlock("new"), Result::kOk);
  EXPECT_EQ(ReadFile(PathOf("book")), book_file);
}

TEST_F(BackupView, AViewIsNeverSavedOverTheBookNorChanged) {
  // Two records give MoveRecord and DelSource something to act on, so an unchanged count and title
  // order mean something.
  OpenBook({{"A", "first"}, {"B", "b"}});
  SaveText("second");
  const std::string backup = BackupWith("first", "");
  ASSERT_FALSE(backup.empty());
  const std::string book_file = ReadFile(PathOf("book"));
  const std::size_t backups = session.backups.Backups().size();

  ASSERT_EQ(session.backups.OpenBackup(backup), Result::kOk);
  EXPECT_FALSE(session.saving.HasUnsavedChanges()) << "the generic question has nothing to save";
  // The edits below use the presenter calls of ordinary editing. Their effect is checked after the
  // last of them, when both records, their titles and the old text must still be there.
  port.editor_text = "typed into the view";
  session.records.MemoSourceChange();
  port.title_box = "retitled";
  session.records.CommitTitleEdit();
  session.records.NewSource();
  session.records.MoveRecord(+1);
  session.records.DelSource();
  EXPECT_EQ(session.saving.SaveBook(), Result::kRefused);
  EXPECT_EQ(port.status, Gbk("备份只读: 可恢复此版本或关闭备份!"));
  // Here kOk does not mean that a file was written: further down, no recovery file is found beside
  // the book.
  EXPECT_EQ(session.recovery.WriteRecoveryFile(), Result::kOk);
  // The empty string is this book's right password, so the refusal comes from the open view and
  // not from a wrong old password.
  EXPECT_EQ(session.keys.ChangePassword("", "x"), Result::kRefused);
  EXPECT_EQ(session.book.RecordCount(), 2u);
  EXPECT_EQ(session.book.Titles(), (std::vector<std::string>{"A", "B"}));
  EXPECT_EQ(session.records.RecordText(0), "first");
  EXPECT_FALSE(session.saving.HasUnsavedChanges());
  EXPECT_FALSE(FileExists(RecoveryPathOf(PathOf("book"))));
  EXPECT_EQ(ReadFile(PathOf("book")), book_file);
  // A refused save must not leave a backup either, so the count is the one taken before the view
  // was opened.
  EXPECT_EQ(session.backups.Backups().size(), backups);

  // Locking locks the book behind the view; unlocking shows the book.
  session.keys.Lock();
  EXPECT_FALSE(session.backups.ViewingBackup());
  ASSERT_EQ(session.keys.Unlock(""), Result::kOk);
  EXPECT_EQ(port.editor_text, "second");
}

TEST_F(BackupView, UnsavedChangesWaitBehindTheView) {
  OpenBook({{"A", "first"}});
  SaveText("second");
  port.editor_text = "typed, unsaved";
  session.records.MemoSourceChange();
  // BackupWith looks only at files on disk, so it finds the saved "first" and does not disturb the
  // text still unsaved in this session.
  ASSERT_EQ(session.backups.OpenBackup(BackupWith("first", "")), Result::kOk);
  EXPECT_TRUE(session.saving.HasUnsavedChanges()) << "the book behind the view has them";
  // The text typed before the view was opened is already in a recovery file while the view is
  // shown.
  EXPECT_TRUE(FileExists(RecoveryPathOf(PathOf("book"))));
  session.backups.CloseBackupView();
  EXPECT_EQ(port.editor_text, "typed, unsaved");
  ASSERT_EQ(session.saving.SaveBook(), Result::kOk);
  EXPECT_EQ(session.records.RecordText(0), "typed, unsaved");
}

// Restoring keeps the book's own password and kind: the version's records are enciphered anew.
TEST_F(BackupView, RestoringWritesTheVersionUnderTheBooksOwnKeyAndKeepsTheOneItReplaces) {
  OpenBook({{"A", "first"}, {"B", "b"}}, "old");
  SaveText("second");
  ASSERT_EQ(session.keys.ChangePassword("old", "new"), Result::kOk);
  // The backup now differs from the book twice over: it was written under "old" and before the
  // upgrade, while the book is strong and under "new".
  ASSERT_EQ(session.keys.UpgradeToStrong(), Result::kOk);
  const std::string backup = BackupWith("first", "old");
  ASSERT_FALSE(backup.empty());
  const std::string replaced = ReadFile(PathOf("book"));

  ASSERT_EQ(session.backups.OpenBackup(backup, "old"), Result::kOk);
  ASSERT_EQ(session.backups.RestoreViewedBackup(), Result::kOk);
  EXPECT_FALSE(session.backups.ViewingBackup());
  // Restoring changes the open book in memory only; the file on disk is replaced by the SaveBook
  // below.
  EXPECT_TRUE(session.saving.HasUnsavedChanges());
  EXPECT_EQ(KindOf(session.book), BookKind::kStrong);
  EXPECT_EQ(port.editor_text, "first");
  EXPECT_TRUE(port.record_editable);
  ASSERT_EQ(session.saving.SaveBook(), Result::kOk);

  // A second session reads the saved file from disk with "new" alone, so what it finds cannot come
  // from the first session's memory.
  HeadlessPort reader_port;
  BookSession reader_session(reader_port, dir.path());
  (void)reader_session.books.SetPassword("new");
  ASSERT_EQ(reader_session.books.LoadBook(PathOf("book")), Result::kOk);
  EXPECT_EQ(reader_session.book.Titles(), (std::vector<std::string>{"A", "B"}));
  EXPECT_EQ(reader_session.records.RecordText(0), "first");
  EXPECT_EQ(reader_session.records.RecordText(1), "b");
  // The replaced version is looked for by its bytes among all backups, so the test depends on
  // neither their names nor their order.
  bool kept = false;
  for (const BackupPresenter::Backup& b : session.backups.Backups())
    kept = kept || ReadFile(b.path) == replaced;
  EXPECT_TRUE(kept) << "the version replaced is a backup now";
}

}  // namespace
}  // namespace vev::engine::testing
