// The window's commands for a book's protection: strong new books, upgrading, changing the
// password.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "app/auto_lock.h"
#include "app/background_task.h"
#include "app/form_main.h"
#include "app/gbk_text.h"
#include "app/main_widgets.h"
#include "app/panel_label.h"
#include "app/password_dialog.h"
#include "app/settings.h"
#include "app_fixture.h"
#include "engine/book_fields.h"

namespace vev::app {
namespace {

using testing::RecordSpec;

using testing::U;

// Replaces the dialogs with hooks that answer from the fixture's members and record what was
// asked. A test sets the answers, triggers a menu item and then reads the records. The hooks look
// at the members when they are called, so an answer may be changed between two commands without
// opening the window again.
class BookSecurity : public testing::WindowTest {
 protected:
  // Writes no book itself: a test that needs one puts it into the folder first. It may be called
  // again in the same test for a fresh window, and the hooks are then installed anew because they
  // belong to the window.
  FormMain& Open() {
    unsaved_answer_ = UnsavedAnswer::kDiscard;
    MakeWindow().Session().shelf.SetKdfLimits({1, 8192});
    DialogHooks& hooks = window_->Hooks();
    hooks.ask_yes_no = [this](const QString& text, const QString&) {
      questions_ << text;
      return answer_;
    };
    // As the dialog does: a current password the book refuses keeps it open, and the user
    // then cancels.
    hooks.ask_password_change = [this](const CurrentCheck& current_ok) {
      // The check runs inside the hook, as it would inside the dialog, so a refusal reaches the
      // window only as a cancelled dialog.
      if (change_ && !current_ok(change_->current)) {
        ++current_refused_;
        return std::optional<PasswordChange>();
      }
      return change_;
    };
    hooks.ask_password_again = [this] { return again_; };
    hooks.ask_new_password = [this](const QString& note) {
      notes_ << note;
      return fresh_;
    };
    return *window_;
  }

  // Setting the text alone submits nothing; the Return key makes the window act on the box.
  void Type(QLineEdit* box, const QString& text) {
    box->setText(text);
    QTest::keyClick(box, Qt::Key_Return);
  }

  QStringList questions_;
  bool answer_ = true;
  // Empty stands for a cancelled dialog.
  std::optional<PasswordChange> change_;
  int current_refused_ = 0;
  // The answer to the request to repeat a new book's password; empty means the user cancelled.
  std::optional<QString> again_;
  // Empty until a test sets it, so an upgrade that needs a password stops there.
  std::optional<QString> fresh_;
  QStringList notes_;
};

TEST_F(BookSecurity, TheStrongChoiceForNewBooksIsRememberedAndMakesStrongBooks) {
  Open();
  EXPECT_FALSE(Item("NNewStrong")->isChecked()) << "classic stays the default";
  Item("NNewStrong")->setChecked(true);
  // A second window has to find the choice in the stored settings, since nothing else carries it
  // over from the first.
  Open();
  ASSERT_TRUE(Item("NNewStrong")->isChecked());
  Type(C().edit_book_name, U("强"));
  // The file and the book's state are read only after any background work has ended.
  window_->Tasks().WaitUntilIdle();
  EXPECT_TRUE(window_->Session().book.Ready());
  EXPECT_EQ(KindOf(window_->Session().book), engine::BookKind::kStrong);
  EXPECT_TRUE(C().panel_key_hash->text().contains(U("强加密")));
  struct stat st {};
  ASSERT_EQ(::stat(QFile::encodeName(folder_ + U("强.vev")).constData(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// Three attempts on one book: the question is declined, then no password is given, then both are
// answered. The first two must leave the book classic.
TEST_F(BookSecurity, UpgradingAsksFirstAndKeepsTheRecords) {
  testing::WriteBook(folder_ + "a.vev", "", {{"第一", "正文"}, {"第二", "second"}});
  Open();
  answer_ = false;
  Item("NUpgradeBook")->trigger();
  ASSERT_EQ(questions_.size(), 1);
  EXPECT_EQ(KindOf(window_->Session().book), engine::BookKind::kClassic);

  // Under the empty password the strong book gets a password first; without one, nothing.
  answer_ = true;
  Item("NUpgradeBook")->trigger();
  // A single note also shows that the declined first attempt never got as far as asking for a
  // password.
  ASSERT_EQ(notes_.size(), 1);
  EXPECT_TRUE(notes_[0].contains(U("没有密码")));
  EXPECT_EQ(KindOf(window_->Session().book), engine::BookKind::kClassic);
  // The copy of the classic book is made only when the upgrade goes ahead, so a stopped attempt
  // leaves no extra file.
  EXPECT_FALSE(QFile::exists(folder_ + "a.vev.classic"));

  fresh_ = U("新");
  Item("NUpgradeBook")->trigger();
  window_->Tasks().WaitUntilIdle();
  EXPECT_EQ(KindOf(window_->Session().book), engine::BookKind::kStrong);
  EXPECT_EQ(window_->StatusText(3), U("已升级为强加密并保存!"));
  EXPECT_TRUE(QFile::exists(folder_ + "a.vev.classic"));
  // Reading the file again under the new password shows that the upgrade reached the disk and not
  // only the window.
  EXPECT_EQ(testing::ReadBodies(folder_, "a", "新"),
            (std::vector<std::string>{testing::Gbk("正文"), "second"}));
  EXPECT_EQ(C().edit_key->text(), U("新"));
}

// A new book takes the password in force: typed again, or named when it is empty.
TEST_F(BookSecurity, ANewBookConfirmsItsPasswordOrSaysItIsEmpty) {
  Open();
  answer_ = false;
  Type(C().edit_book_name, U("空"));
  ASSERT_EQ(questions_.size(), 1);
  EXPECT_TRUE(questions_[0].contains(U("不受任何保护")));
  EXPECT_FALSE(QFile::exists(folder_ + U("空.vev")));

  // No book is open yet, so this only sets the password that the next new book will take.
  Type(C().edit_key, U("pw"));
  // Cancelling makes nothing and reports nothing, a different password makes nothing and reports
  // an error, and the same password makes the book. The order matters: the last case creates the
  // file whose absence the earlier ones check.
  const struct {
    std::optional<QString> again;
    bool made;
    bool error;
  } cases[] = {{std::nullopt, false, false}, {U("px"), false, true}, {U("pw"), true, false}};
  for (const auto& c : cases) {
    again_ = c.again;
    errors_.clear();
    Type(C().edit_book_name, U("密"));
    EXPECT_EQ(QFile::exists(folder_ + U("密.vev")), c.made);
    // The emptiness test comes first because errors_[0] may be read only when there is an entry.
    EXPECT_EQ(!errors_.isEmpty() && errors_[0].contains(U("不一致")), c.error);
  }
  EXPECT_EQ(questions_.size(), 1) << "a password that is not empty is not questioned";
  EXPECT_TRUE(window_->Session().book.Ready()) << "the new book opens under the password";
  EXPECT_TRUE(QString::fromStdString(window_->Session().books.BookPath()).endsWith(U("密.vev")));
}

// The real dialog, driven as a user would: a wrong current password or two different new ones
// keep it open with the reason, what was typed stays; the right ones close it.
TEST_F(BookSecurity, ThePasswordDialogStaysOpenUntilTheCurrentPasswordIsRight) {
  Open();
  QStringList messages;
  QTimer driver;
  int step = 0;
  // AskPasswordChange blocks in the dialog's own event loop, so the input has to come from a timer
  // that fires inside that loop. Each tick makes one attempt.
  QObject::connect(&driver, &QTimer::timeout, [&] {
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (dialog == nullptr) return;
    const auto box = [dialog](const char* name) {
      return dialog->findChild<QLineEdit*>(QString::fromLatin1(name));
    };
    const auto* message = dialog->findChild<QLabel*>(QStringLiteral("PasswordMessage"));
    const auto ok = [dialog] {
      dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    };
    // The message belongs to the attempt of the tick before, so the first tick has none to
    // collect. Tick two reads the refusal of "wrong", and tick three reads the mismatch of "n" and
    // "x" before it enters the matching pair.
    if (step > 0) messages << message->text();
    const char* current[] = {"wrong", "right", "right"};
    const char* again[] = {"n", "x", "n"};
    // After three attempts there is no more input, and the arrays must not be read past their end.
    // A dialog still open here adds another message, which fails the comparison below.
    if (step >= 3) return;
    box("EditCurrentPassword")->setText(QString::fromLatin1(current[step]));
    box("EditNewPassword")->setText(QStringLiteral("n"));
    box("EditNewPasswordAgain")->setText(QString::fromLatin1(again[step]));
    ++step;
    ok();
  });
  driver.start(20);
  // If the dialog is still open after five seconds it is closed, so the call below returns and the
  // test can fail on its result.
  QTimer::singleShot(5000, [] {  // never hangs the suite
    if (QWidget* dialog = QApplication::activeModalWidget()) dialog->close();
  });
  const std::optional<PasswordChange> change =
      AskPasswordChange(window_.get(), [](const QString& current) { return current == "right"; });
  driver.stop();
  ASSERT_TRUE(change.has_value());
  EXPECT_EQ(change->current, QStringLiteral("right"));
  EXPECT_EQ(change->fresh, QStringLiteral("n"));
  EXPECT_EQ(messages, (QStringList{U("当前密码不正确!"), U("两次输入的新密码不一致!")}));
}

TEST_F(BookSecurity, ChangingThePasswordAsksBeforeAnEmptyOne) {
  testing::WriteBook(folder_ + "a.vev", "old", {{"第一", "正文"}});
  Open();
  Type(C().edit_key, U("old"));
  ASSERT_TRUE(window_->Session().book.Ready());

  // An empty new password would leave the book open to anyone, so the window has to ask, and the
  // refusal must stop the change.
  change_ = PasswordChange{U("old"), QString()};
  answer_ = false;
  Item("NChangePassword")->trigger();
  ASSERT_EQ(questions_.size(), 1);
  EXPECT_TRUE(questions_[0].contains(U("不受任何保护")));
  EXPECT_EQ(testing::ReadBodies(folder_, "a", "old").size(), 1u) << "nothing changed";

  change_ = PasswordChange{U("wrong"), U("新")};
  Item("NChangePassword")->trigger();
  EXPECT_EQ(current_refused_, 1) << "refused in the dialog, before any work";
  EXPECT_FALSE(window_->Tasks().Running());

  // The answer to questions is still no, so this change succeeds only if a new password that is
  // not empty raises no question that could stop it.
  change_ = PasswordChange{U("old"), U("新")};
  Item("NChangePassword")->trigger();
  window_->Tasks().WaitUntilIdle();
  EXPECT_EQ(window_->StatusText(3), U("密码已修改并保存!"));
  EXPECT_EQ(testing::ReadBodies(folder_, "a", "新"),
            (std::vector<std::string>{testing::Gbk("正文")}));
  EXPECT_EQ(C().edit_key->text(), U("新"));
}

// The key derivations and the re-enciphering run on a worker: meanwhile the record's text is
// read-only and a lock waits; Esc leaves the book as it was, and quitting waits for the change.
TEST_F(BookSecurity, ChangingThePasswordRunsOnAWorkerAndLeavesTheEditorEditable) {
  testing::WriteBook(folder_ + "a.vev", "old", {{"第一", "正文"}, {"第二", "second"}});
  Open();
  Type(C().edit_key, U("old"));
  ASSERT_TRUE(window_->Session().book.Ready());
  // The second record is selected so that a selection falling back to the first one would be
  // noticed after the change.
  window_->Session().records.ListCapClick(1);

  change_ = PasswordChange{U("old"), U("新")};
  Item("NChangePassword")->trigger();
  ASSERT_TRUE(window_->Tasks().Running());
  EXPECT_TRUE(C().memo_source->isReadOnly());
  EXPECT_FALSE(C().list_cap->isEnabled());
  window_->Locker().LockNow();
  EXPECT_FALSE(window_->Locker().Locked()) << "the lock waits for the new key";
  window_->Tasks().WaitUntilIdle();

  EXPECT_EQ(window_->StatusText(3), U("密码已修改并保存!"));
  EXPECT_EQ(testing::ReadBodies(folder_, "a", "新"),
            (std::vector<std::string>{testing::Gbk("正文"), "second"}));
  EXPECT_EQ(C().edit_key->text(), U("新"));
  EXPECT_EQ(window_->Session().records.CurIndex(), 1);
  EXPECT_FALSE(C().memo_source->isReadOnly());
  EXPECT_TRUE(C().list_cap->isEnabled());
  // The added character has to outlast the coming lock and the next password change; the last
  // check of the test looks for it as "second+".
  C().memo_source->moveCursor(QTextCursor::End);
  QTest::keyClicks(C().memo_source, "+");
  EXPECT_TRUE(window_->Session().saving.HasUnsavedChanges());
  // The lock requested during the change was put off, not dropped: it takes hold once events are
  // processed.
  QTRY_VERIFY(window_->Locker().Locked());
  // The old password is no longer valid at this point, so unlocking needs the new one.
  window_->Locker().PasswordBox()->setText(U("新"));
  window_->Locker().UnlockClick();
  ASSERT_TRUE(window_->Session().book.Ready());

  change_ = PasswordChange{U("新"), U("第三")};
  Item("NChangePassword")->trigger();
  ASSERT_TRUE(window_->Tasks().Running());
  window_->Tasks().Cancel();
  // Nothing waits between the cancel and these checks, so the status, the password box and the
  // editor must be back in order when Cancel returns.
  EXPECT_EQ(window_->StatusText(3), U("已取消，电子书未作改动!"));
  EXPECT_EQ(C().edit_key->text(), U("新"));
  EXPECT_FALSE(C().memo_source->isReadOnly());
  EXPECT_EQ(testing::ReadBodies(folder_, "a", "新").size(), 2u);

  unsaved_answer_ = UnsavedAnswer::kCancel;  // nothing is left to ask about
  // The cancelled change left the old password in force, so the same pair of passwords is still
  // valid for this second try.
  Item("NChangePassword")->trigger();
  ASSERT_TRUE(window_->Tasks().Running());
  // Closing has to finish the change before it returns, since the file is read under the third
  // password right afterwards. A question about unsaved text would be answered with cancel and
  // make close() return false.
  EXPECT_TRUE(window_->close());
  EXPECT_EQ(testing::ReadBodies(folder_, "a", "第三"),
            (std::vector<std::string>{testing::Gbk("正文"), "second+"}));
}

}  // namespace
}  // namespace vev::app
