// Auto-lock: the window clears and wipes everything and brings it back with the password.
#include <gtest/gtest.h>

#include <QAction>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>
#include <QTimer>

#include "app/auto_lock.h"
#include "app/form_main.h"
#include "app/gbk_text.h"
#include "app/main_widgets.h"
#include "app/settings.h"
#include "app_fixture.h"

namespace vev::app {
namespace {

using testing::U;

// Each test starts with a shown window over a two-record book. The book is written before the
// window is made, since the tests use its records without opening it themselves.
class AutoLocking : public testing::WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    testing::WriteBook(folder_ + "a.vev", "", {{"第一", "one"}, {"第二", "second text"}});
    unsaved_answer_ = UnsavedAnswer::kDiscard;
    MakeShownWindow();
  }

  // Puts the password in the panel's box and calls the click handler directly, so the panel need
  // not receive real mouse or key events.
  void TryUnlock(const QString& password) {
    window_->Locker().PasswordBox()->setText(password);
    window_->Locker().UnlockClick();
  }
};

TEST_F(AutoLocking, AQuietTimeLocksAndThePasswordBringsBackRecordCaretAndEdits) {
  // Setting the row in code is not a click, so the session is told of the record separately.
  C().list_cap->setCurrentRow(1);
  window_->Session().records.ListCapClick(1);
  C().memo_source->setPlainText(QStringLiteral("second text, edited"));
  QTextCursor caret = C().memo_source->textCursor();
  // textCursor() returns a copy, so the moved caret must be set back. Position 6 is just after
  // "second", and it is set after the text because setPlainText resets the caret.
  caret.setPosition(6);
  C().memo_source->setTextCursor(caret);

  window_->Locker().SetIdleMilliseconds(50);
  // qWait runs the event loop, which the idle timer needs in order to fire. Six times the limit
  // leaves room for a slow machine.
  QTest::qWait(300);
  ASSERT_TRUE(window_->Locker().Locked());
  EXPECT_TRUE(window_->Locker().Panel()->isVisible());
  EXPECT_EQ(C().list_cap->count(), 0);
  EXPECT_TRUE(C().memo_source->toPlainText().isEmpty());
  EXPECT_TRUE(C().edit_cap->text().isEmpty());
  EXPECT_TRUE(window_->Session().book.Titles().empty());

  TryUnlock(U("wrong"));
  EXPECT_TRUE(window_->Locker().Locked());
  EXPECT_EQ(window_->StatusText(3), U("密码不正确，仍然锁定!"));
  const auto* message = window_->Locker().Panel()->findChild<QLabel*>("LabelUnlockMessage");
  ASSERT_NE(message, nullptr);
  EXPECT_EQ(message->text(), U("密码不正确，请重新输入。"))
      << "said in the panel, which covers the bar";
  EXPECT_EQ(window_->Locker().PasswordBox()->text(), U("wrong")) << "kept, to be mended";
  // Selected as well as kept, so typing replaces the wrong password at once.
  EXPECT_EQ(window_->Locker().PasswordBox()->selectedText(), U("wrong"));

  TryUnlock(QString());
  ASSERT_FALSE(window_->Locker().Locked());
  EXPECT_FALSE(window_->Locker().Panel()->isVisible());
  EXPECT_TRUE(message->text().isEmpty());
  EXPECT_EQ(C().list_cap->count(), 2);
  EXPECT_EQ(C().edit_cap->text(), U("第二"));
  // The edit was never saved to the book file, so finding it here, still counted as unsaved, shows
  // that locking neither lost it nor wrote it as a save.
  EXPECT_EQ(C().memo_source->toPlainText(), QStringLiteral("second text, edited"));
  EXPECT_EQ(C().memo_source->textCursor().position(), 6);
  EXPECT_TRUE(window_->Session().saving.HasUnsavedChanges());
}

TEST_F(AutoLocking, MinimizingLocksWhenAsked) {
  window_->showMinimized();
  QTest::qWait(50);
  EXPECT_FALSE(window_->Locker().Locked()) << "off by default";
  // Restored first, so that the second showMinimized is a real change of window state.
  window_->showNormal();
  window_->Menus().Item(QStringLiteral("NLockOnMinimize"))->setChecked(true);
  window_->showMinimized();
  QTest::qWait(50);
  EXPECT_TRUE(window_->Locker().Locked());
}

// A lock due while a record is being shown (the idle timer, minimizing) comes after it: the
// panel stands only for a book that is locked, and the password lifts it.
TEST_F(AutoLocking, ALockDueWhileARecordIsShownLocksAndThePasswordLiftsIt) {
  // A zero timer fires when events are next handled: inside ListCapClick if that runs the event
  // loop, otherwise in processEvents below. The test holds for either order.
  QTimer::singleShot(0, &window_->Locker(), &AutoLock::LockNow);
  C().list_cap->setCurrentRow(1);
  window_->Session().records.ListCapClick(1);
  QCoreApplication::processEvents();
  // Compares the two states before requiring the lock, so a panel standing over an unlocked book
  // is reported as such.
  EXPECT_EQ(window_->Locker().Panel()->isVisible(), window_->Locker().Locked());
  ASSERT_TRUE(window_->Locker().Locked());
  TryUnlock(QString());
  EXPECT_FALSE(window_->Locker().Locked());
  EXPECT_FALSE(window_->Locker().Panel()->isVisible());
  EXPECT_EQ(BytesFromQString(C().memo_source->toPlainText()), "second text");
}

}  // namespace
}  // namespace vev::app
