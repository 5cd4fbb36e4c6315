// The window's commands for a book's protection: strong new books, upgrading, changing the
// password.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QAction>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTest>

#include "app/auto_lock.h"
#include "app/background_task.h"
#include "app/form_main.h"
#include "app/gbk_text.h"
#include "app/main_widgets.h"
#include "app/panel_label.h"
#include "app/settings.h"
#include "app_fixture.h"
#include "engine/book_fields.h"

namespace vev::app {
namespace {

using testing::RecordSpec;

using testing::U;

class BookSecurity : public testing::WindowTest {
 protected:
  FormMain& Open() {
    unsaved_answer_ = UnsavedAnswer::kDiscard;
    MakeWindow().Session().shelf.SetKdfLimits({1, 8192});
    DialogHooks& hooks = window_->Hooks();
    hooks.ask_yes_no = [this](const QString& text, const QString&) {
      questions_ << text;
      return answer_;
    };
    hooks.ask_password_change = [this] { return change_; };
    return *window_;
  }

  void Type(QLineEdit* box, const QString& text) {
    box->setText(text);
    QTest::keyClick(box, Qt::Key_Return);
  }

  QStringList questions_;
  bool answer_ = true;
  std::optional<PasswordChange> change_;
};

TEST_F(BookSecurity, TheStrongChoiceForNewBooksIsRememberedAndMakesStrongBooks) {
  Open();
  EXPECT_FALSE(Item("NNewStrong")->isChecked()) << "classic stays the default";
  Item("NNewStrong")->setChecked(true);
  Open();
  ASSERT_TRUE(Item("NNewStrong")->isChecked());
  Type(C().edit_book_name, U("强"));
  window_->Tasks().WaitUntilIdle();
  EXPECT_TRUE(window_->Session().book.Ready());
  EXPECT_EQ(KindOf(window_->Session().book), engine::BookKind::kStrong);
  EXPECT_TRUE(C().panel_key_hash->text().contains(U("强加密")));
  struct stat st {};
  ASSERT_EQ(::stat(QFile::encodeName(folder_ + U("强.vev")).constData(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(BookSecurity, UpgradingAsksFirstAndKeepsTheRecords) {
  testing::WriteBook(folder_ + "a.vev", "", {{"第一", "正文"}, {"第二", "second"}});
  Open();
  answer_ = false;
  Item("NUpgradeBook")->trigger();
  ASSERT_EQ(questions_.size(), 1);
  EXPECT_EQ(KindOf(window_->Session().book), engine::BookKind::kClassic);

  answer_ = true;
  Item("NUpgradeBook")->trigger();
  window_->Tasks().WaitUntilIdle();
  EXPECT_EQ(KindOf(window_->Session().book), engine::BookKind::kStrong);
  EXPECT_EQ(window_->StatusText(3), U("已升级为强加密并保存!"));
  EXPECT_TRUE(QFile::exists(folder_ + "a.vev.classic"));
  EXPECT_EQ(testing::ReadBodies(folder_, "a", ""),
            (std::vector<std::string>{testing::Gbk("正文"), "second"}));
}

TEST_F(BookSecurity, ChangingThePasswordAsksBeforeAnEmptyOne) {
  testing::WriteBook(folder_ + "a.vev", "old", {{"第一", "正文"}});
  Open();
  Type(C().edit_key, U("old"));
  ASSERT_TRUE(window_->Session().book.Ready());

  change_ = PasswordChange{U("old"), QString()};
  answer_ = false;
  Item("NChangePassword")->trigger();
  ASSERT_EQ(questions_.size(), 1);
  EXPECT_TRUE(questions_[0].contains(U("不受任何保护")));
  EXPECT_EQ(testing::ReadBodies(folder_, "a", "old").size(), 1u) << "nothing changed";

  change_ = PasswordChange{U("wrong"), U("新")};
  Item("NChangePassword")->trigger();
  window_->Tasks().WaitUntilIdle();
  EXPECT_EQ(window_->StatusText(3), U("当前密码不正确!"));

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
  C().memo_source->moveCursor(QTextCursor::End);
  QTest::keyClicks(C().memo_source, "+");
  EXPECT_TRUE(window_->Session().saving.HasUnsavedChanges());
  QTRY_VERIFY(window_->Locker().Locked());
  window_->Locker().PasswordBox()->setText(U("新"));
  window_->Locker().UnlockClick();
  ASSERT_TRUE(window_->Session().book.Ready());

  change_ = PasswordChange{U("新"), U("第三")};
  Item("NChangePassword")->trigger();
  ASSERT_TRUE(window_->Tasks().Running());
  window_->Tasks().Cancel();
  EXPECT_EQ(window_->StatusText(3), U("已取消，电子书未作改动!"));
  EXPECT_EQ(C().edit_key->text(), U("新"));
  EXPECT_FALSE(C().memo_source->isReadOnly());
  EXPECT_EQ(testing::ReadBodies(folder_, "a", "新").size(), 2u);

  unsaved_answer_ = UnsavedAnswer::kCancel;  // nothing is left to ask about
  Item("NChangePassword")->trigger();
  ASSERT_TRUE(window_->Tasks().Running());
  EXPECT_TRUE(window_->close());
  EXPECT_EQ(testing::ReadBodies(folder_, "a", "第三"),
            (std::vector<std::string>{testing::Gbk("正文"), "second+"}));
}

}  // namespace
}  // namespace vev::app
