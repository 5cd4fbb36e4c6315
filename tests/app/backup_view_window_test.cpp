// 打开备份… shows an earlier version read-only, marked in the title; only 恢复此版本 writes it
// back, after a question that names what it replaces.
#include <gtest/gtest.h>

#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QLocale>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include "app/background_task.h"
#include "app/form_main.h"
#include "app/main_widgets.h"
#include "app/safety_questions.h"
#include "app_fixture.h"

namespace vev::app::testing {
namespace {

// Answers the three backup questions from its own fields and records that they were asked. A test
// changes backup_password_ or restore_answer_ between steps to steer the next command.
class BackupViewWindow : public WindowTest {
 protected:
  // Book "a" with record 0 saved as "first" and then as "second": one backup.
  FormMain& MakeBookWithABackup() {
    WriteBook(folder_ + "a.vev", "", {{"甲", "first"}});
    FormMain& window = MakeShownWindow();
    // Brings record 0 into the editor, so that the text set next is an edit of that record. Saving
    // it over "first" is what makes the backup.
    window.Session().records.ListCapClick(0);
    C().memo_source->setPlainText(U("second"));
    Item("NSaveBook")->trigger();
    EXPECT_EQ(window.Session().backups.Backups().size(), 1u);
    DialogHooks& hooks = window.Hooks();
    hooks.ask_backup_to_open = [](const std::vector<engine::BackupPresenter::Backup>& backups) {
      // The list runs from newest to oldest, so the last index is the oldest: 0 with one backup, 1
      // with two.
      return static_cast<int>(backups.size()) - 1;  // the oldest
    };
    hooks.ask_backup_password = [this](const QString&) {
      ++password_questions_;
      return std::optional<QString>(backup_password_);
    };
    hooks.ask_restore_backup = [this](const QString& question) {
      restore_questions_ << question;
      return restore_answer_;
    };
    return window;
  }
  // Returns the raw bytes, still enciphered, so comparing two reads shows any write to the book,
  // even one that leaves its text the same.
  QByteArray BookFile() const {
    QFile file(folder_ + "a.vev");
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return file.readAll();
  }
  // True only when the title mark and both menu items are there together; false means at least one
  // is missing.
  bool Viewing(FormMain& window) const {
    return window.windowTitle().contains(U("只读")) && Item("NRestoreBackup")->isVisible() &&
           Item("NCloseBackup")->isVisible();
  }

  int password_questions_ = 0;
  QString backup_password_;
  QStringList restore_questions_;
  bool restore_answer_ = false;
};

TEST_F(BackupViewWindow, TheSaveQuestionNeverWritesAViewOverTheBook) {
  FormMain& window = MakeBookWithABackup();
  const QByteArray saved = BookFile();
  Item("NOpenBackup")->trigger();
  // Opening a backup may run as a background task, so the view is judged only once that is idle.
  window.Tasks().WaitUntilIdle();
  ASSERT_TRUE(Viewing(window));
  EXPECT_EQ(C().memo_source->toPlainText(), U("first"));
  EXPECT_TRUE(C().memo_source->isReadOnly());
  QTest::keyClicks(C().memo_source, "typed");
  EXPECT_EQ(C().memo_source->toPlainText(), U("first"));
  // The save command is tried during the view as well, and must leave the file as it was.
  Item("NSaveBook")->trigger();
  EXPECT_EQ(BookFile(), saved);

  // The answer that would do harm if the question came up: it would ask for the view to be saved.
  // The count of zero shows that it was not asked.
  unsaved_answer_ = UnsavedAnswer::kSave;
  EXPECT_TRUE(window.close());
  EXPECT_EQ(unsaved_questions_, 0);
  EXPECT_EQ(BookFile(), saved);
  EXPECT_FALSE(Viewing(window));
  EXPECT_EQ(C().memo_source->toPlainText(), U("second")) << "closing the view shows the book";
}

TEST_F(BackupViewWindow, AnOlderPasswordIsAskedForAndRestoringNamesWhatItReplaces) {
  FormMain& window = MakeBookWithABackup();
  // Changing the password rewrites the book and adds a second backup. The oldest one keeps its
  // former password, which is why opening it has to ask.
  ASSERT_EQ(window.Session().keys.ChangePassword("", "new"), engine::Result::kOk);
  const QByteArray current = BookFile();

  Item("NOpenBackup")->trigger();  // the oldest: "first", under the empty password
  window.Tasks().WaitUntilIdle();
  EXPECT_EQ(password_questions_, 1);
  ASSERT_TRUE(Viewing(window));
  EXPECT_EQ(C().memo_source->toPlainText(), U("first"));

  // restore_answer_ is still false, so this first try must leave both the view and the file alone.
  Item("NRestoreBackup")->trigger();  // answered 取消
  ASSERT_EQ(restore_questions_.size(), 1);
  EXPECT_TRUE(restore_questions_[0].contains(U("a.vev")));
  EXPECT_TRUE(Viewing(window));
  EXPECT_EQ(BookFile(), current);

  restore_answer_ = true;
  Item("NRestoreBackup")->trigger();
  EXPECT_FALSE(Viewing(window));
  EXPECT_FALSE(window.Session().saving.HasUnsavedChanges());
  // Reading with "new" shows that the restored text is written under the book's current password,
  // not the one the backup had.
  EXPECT_EQ(ReadBodies(folder_, U("a"), "new"), std::vector<std::string>{"first"});
  // One from the first save, one from the password change and one from the restore.
  EXPECT_EQ(window.Session().backups.Backups().size(), 3u) << "the version replaced is kept";

  Item("NCloseBackup")->trigger();  // nothing to close
  EXPECT_EQ(C().memo_source->toPlainText(), U("first"));
}

// 只保留最新的 asks first, naming how many backups go and what they take; 否 keeps them all.
TEST_F(BackupViewWindow, KeepingTheNewestBackupOnlyAsksFirstAndSaysWhatWent) {
  FormMain& window = MakeBookWithABackup();
  // Two more saves leave "fourth" in the book and "third", "second" and "first" as backups, newest
  // first.
  for (const char* text : {"third", "fourth"}) {
    C().memo_source->setPlainText(U(text));
    Item("NSaveBook")->trigger();
  }
  // A copy taken before anything is deleted, since the sizes and the surviving path are compared
  // afterwards.
  const std::vector<engine::BackupPresenter::Backup> backups = window.Session().backups.Backups();
  ASSERT_EQ(backups.size(), 3u);
  window.Hooks().ask_backup_to_open = [](const auto&) { return kKeepNewestBackupOnly; };
  QStringList questions;
  bool answer = false;
  // Replaces the fixture's constant yes. It captures answer by reference, so setting that to true
  // later changes the reply without a new hook.
  window.Hooks().ask_yes_no = [&](const QString& text, const QString&) {
    questions << text;
    return answer;
  };
  // Element 0 is the newest and stays, so only the other two sizes are counted.
  const QString older = SizeText(backups[1].size + backups[2].size);

  Item("NOpenBackup")->trigger();
  ASSERT_EQ(questions.size(), 1);
  EXPECT_EQ(questions[0], U("删除较早的2个备份（共%1），只保留最新的一个吗？").arg(older));
  EXPECT_EQ(window.Session().backups.Backups().size(), 3u);

  answer = true;
  Item("NOpenBackup")->trigger();
  ASSERT_EQ(window.Session().backups.Backups().size(), 1u);
  EXPECT_EQ(window.Session().backups.Backups()[0].path, backups[0].path);
  EXPECT_EQ(window.StatusText(kStatusCell), U("已删除2个较早的备份，共%1!").arg(older));
  EXPECT_FALSE(Viewing(window));
}

TEST(BackupDialog, SaysWhatTheBackupsTakeAndOffersToKeepTheNewestOnly) {
  TestApp();
  std::vector<engine::BackupPresenter::Backup> backups(3);
  // The sizes are 2000, 4000 and 6000, which add up to the 12000 expected below.
  for (std::size_t i = 0; i < backups.size(); ++i) backups[i].size = 2000 * std::int64_t(i + 1);
  const std::unique_ptr<QDialog> dialog = MakeBackupDialog(nullptr, backups);
  EXPECT_EQ(dialog->findChild<QLabel*>("BackupSpace")->text(),
            U("3个备份共占%1").arg(SizeText(12000)));
  auto* keep_newest = dialog->findChild<QPushButton*>("KeepNewestBackup");
  ASSERT_TRUE(keep_newest->isEnabled());
  keep_newest->click();
  // The choice is read from the dialog object after the click, so the test never has to run it
  // modally.
  EXPECT_EQ(BackupDialogAnswer(*dialog), kKeepNewestBackupOnly);

  // With a single backup there is nothing older to delete, so the button is disabled.
  backups.resize(1);
  EXPECT_FALSE(
      MakeBackupDialog(nullptr, backups)->findChild<QPushButton*>("KeepNewestBackup")->isEnabled());
}

TEST(BackupDialog, SizesReadAsPeopleSayThem) {
  TestApp();
  EXPECT_EQ(SizeText(980), U("980 字节"));
  // The expected text is taken from QLocale, because the decimal sign and unit name depend on the
  // locale.
  EXPECT_EQ(SizeText(1536),
            QLocale().formattedDataSize(1536, 1, QLocale::DataSizeTraditionalFormat));
  // 752 shifted by 20 bits is 752 times 1048576 bytes. Only the number is checked, which leaves
  // the decimals and unit to the locale.
  EXPECT_TRUE(SizeText(752LL << 20).startsWith(QStringLiteral("752")))
      << SizeText(752LL << 20).toStdString();
}

// Enter presses the default button, so a hasty Enter cancels and does not replace the book. The No
// button carries the cancel caption.
TEST(RestoreBackupBox, DefaultsToCancel) {
  TestApp();
  const std::unique_ptr<QMessageBox> box = MakeRestoreBackupBox(nullptr, U("?"));
  EXPECT_EQ(box->defaultButton(), box->button(QMessageBox::No));
  EXPECT_EQ(box->button(QMessageBox::No)->text(), U("取消(&C)"));
}

}  // namespace
}  // namespace vev::app::testing
