// Strong books in the window: their keys are derived on a worker, never on the window's thread,
// and a header that asks for a key far costlier than the program's own is asked about first.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QTest>

#include "app/auto_lock.h"
#include "app/background_task.h"
#include "app/form_main.h"
#include "app/main_widgets.h"
#include "app_fixture.h"
#include "engine/book.h"

namespace vev::app {
namespace {

using testing::U;

class StrongBookWindow : public testing::WindowTest {
 protected:
  void MakeBook(const char* name, crypto::KdfLimits limits) {
    ASSERT_EQ(engine::CreateBookFile((folder_ + name + ".vev").toStdString(), "", true, limits),
              engine::Result::kOk);
  }
  FormMain& Open() {
    unsaved_answer_ = UnsavedAnswer::kDiscard;
    MakeShownWindow();
    window_->Hooks().ask_costly_key = [this](const QString& text) {
      questions_ << text;
      return answer_;
    };
    return *window_;
  }
  // Enter in the password box opens the selected book, the folder's only one, again.
  void Reopen() { QTest::keyClick(C().edit_key, Qt::Key_Return); }

  QStringList questions_;
  bool answer_ = false;
};

TEST_F(StrongBookWindow, AStrongBooksKeyIsDerivedOnAWorkerWhenOpeningAndUnlocking) {
  MakeBook("s", {1, 8192});
  Open();
  Reopen();
  EXPECT_TRUE(window_->Tasks().Running()) << "the window's thread goes on meanwhile";
  window_->Tasks().WaitUntilIdle();
  ASSERT_TRUE(window_->Session().book.Ready());
  EXPECT_TRUE(questions_.isEmpty()) << "the program's own cost needs no question";

  window_->Locker().LockNow();
  ASSERT_TRUE(window_->Locker().Locked());
  window_->Locker().PasswordBox()->setText(U("wrong"));
  window_->Locker().UnlockClick();
  EXPECT_TRUE(window_->Tasks().Running());
  window_->Tasks().WaitUntilIdle();
  EXPECT_TRUE(window_->Locker().Locked());
  EXPECT_EQ(window_->StatusText(3), U("密码不正确，仍然锁定!"));
  EXPECT_EQ(window_->Locker().PasswordBox()->text(), U("wrong")) << "kept, to be mended";
  window_->Locker().PasswordBox()->clear();
  window_->Locker().UnlockClick();  // the empty password, the book's own
  EXPECT_TRUE(window_->Tasks().Running());
  window_->Tasks().WaitUntilIdle();
  EXPECT_FALSE(window_->Locker().Locked());
  EXPECT_TRUE(window_->Session().book.Ready());
}

// Four and a half times the program's own work: the question tells the cost, no (the default)
// opens nothing, yes derives the key on a worker and opens the book.
TEST_F(StrongBookWindow, ACostlyKeyIsDerivedOnlyAfterTheUserAgrees) {
  MakeBook("k", {9, std::uint64_t{128} << 20});
  Open();
  Reopen();
  window_->Tasks().WaitUntilIdle();
  ASSERT_EQ(questions_.size(), 1);
  EXPECT_TRUE(questions_[0].contains(U("秒")) && questions_[0].contains(U("128 MB")))
      << questions_[0].toStdString();
  EXPECT_FALSE(window_->Session().book.Ready());
  EXPECT_EQ(window_->StatusText(3), U("此电子书要求很高的密钥计算成本，未打开!"));

  answer_ = true;
  Reopen();
  window_->Tasks().WaitUntilIdle();
  EXPECT_EQ(questions_.size(), 2);
  EXPECT_TRUE(window_->Session().book.Ready());
}

}  // namespace
}  // namespace vev::app
