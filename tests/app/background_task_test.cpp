/*
 * Tests work done off the window's thread, first with small lambdas and then through a real menu
 * command. The BackgroundTask tests hand BackgroundTasks a work function, which gets a TaskControl
 * on the worker thread, and a done function, which gets the result on the window's thread. The
 * BackgroundConversion tests trigger N7 in a FormMain and watch the editor, title and controls
 * while the conversion runs and after it ends. A test must wait, with WaitUntilIdle or by running
 * events, before it judges the outcome.
 */
#include "app/background_task.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QProgressBar>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <atomic>

#include "app/editor_positions.h"
#include "app/form_main.h"
#include "app/gbk_text.h"
#include "app/main_widgets.h"
#include "app_fixture.h"
#include "text/chinese_convert.h"

namespace vev::app {
namespace {

using testing::Gbk;

// Declaration order matters: tasks_ holds on to the bar and the window, so it is built last and
// destroyed first. The window owns the bar as its parent.
class BackgroundTask : public ::testing::Test {
 protected:
  void SetUp() override { testing::TestApp(); }
  QMainWindow window_;
  QStatusBar* bar_ = new QStatusBar(&window_);
  BackgroundTasks tasks_{*bar_, window_};
};

TEST_F(BackgroundTask, ResultComesBackOnTheWindowsThreadWhenTheWorkEnds) {
  QThread* work_thread = nullptr;
  QThread* done_thread = nullptr;
  int result = 0;
  // The lambdas write to locals by reference, so those are read only after WaitUntilIdle.
  ASSERT_TRUE(tasks_.Start<int>(
      "t", false,
      [&work_thread](TaskControl& control) {
        work_thread = QThread::currentThread();
        control.Progress(1, 2);
        return 42;
      },
      [&](int r) {
        done_thread = QThread::currentThread();
        result = r;
      }));
  EXPECT_TRUE(tasks_.Running());
  EXPECT_FALSE(tasks_.Start<int>(
      "second", false, [](TaskControl&) { return 0; }, [](int) {}))
      << "one task at a time";
  tasks_.WaitUntilIdle();
  EXPECT_EQ(result, 42);
  EXPECT_NE(work_thread, QThread::currentThread());
  EXPECT_EQ(done_thread, QThread::currentThread());
  // isHidden, because the window is never shown and isVisible would be false whatever the bar's
  // own state.
  EXPECT_TRUE(window_.findChild<QProgressBar*>("TaskProgress")->isHidden());
}

TEST_F(BackgroundTask, ACancelledTaskStopsAndItsResultIsDropped) {
  // Atomic because the worker writes it while this thread reads it. The done flag is plain, as its
  // callback belongs to this thread.
  std::atomic<bool> saw_cancel = false;
  bool done = false;
  // The work loops until it is cancelled, so it cannot finish early, and it still returns 1, so
  // there is a result to drop.
  ASSERT_TRUE(tasks_.Start<int>(
      "t", true,
      [&saw_cancel](TaskControl& control) {
        while (!control.Cancelled()) QThread::msleep(1);
        saw_cancel = true;
        return 1;
      },
      [&done](int) { done = true; }));
  window_.show();
  window_.activateWindow();
  // Key shortcuts act only in the active window.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window_));
  QTest::keyClick(&window_, Qt::Key_Escape);  // Esc cancels as the ✕ does
  // The task counts as ended at once, though the worker may still be in its loop; saw_cancel is
  // waited for below.
  EXPECT_FALSE(tasks_.Running());
  tasks_.Cancel();  // never leave the worker running past the test
  QTest::qWait(50);
  QTRY_VERIFY(saw_cancel.load());
  // Runs events a little longer after the worker saw the cancel, so a result delivered by mistake
  // would set done before the check.
  QTest::qWait(20);
  EXPECT_FALSE(done);
}

class BackgroundConversion : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::TestApp();
    ASSERT_TRUE(dir_.isValid());
    folder_ = dir_.path() + "/";
    // Enough lines for several pieces, so the conversion takes more than one step.
    for (int i = 0; i < 20000; ++i) body_ += "简体中文的转换测试，国家与发展。\r\n";
    testing::WriteBook(folder_ + "b.vev", "", {{"简体", body_}});
    window_ = std::make_unique<FormMain>(folder_);
    window_->Hooks().show_error = [this](const QString& message) { errors_ << message; };
    // With the limit at one byte, the conversion goes to the background whatever the default limit
    // is.
    window_->SetBackgroundFromBytes(1);
  }
  std::string Editor() const { return EditorBytes(*window_->Controls().memo_source); }

  QTemporaryDir dir_;
  QString folder_;
  std::string body_;
  std::unique_ptr<FormMain> window_;
  QStringList errors_;
};

TEST_F(BackgroundConversion, GivesTheSameTextAsConvertingOnTheWindowsThread) {
  // Taken before the trigger, so the expected text comes from one direct conversion of the same
  // bytes. Any piece lost, repeated or cut inside a character would show as a difference.
  const std::string before = Editor();
  window_->Menus().Item("N7")->trigger();
  EXPECT_TRUE(window_->Tasks().Running());
  EXPECT_FALSE(window_->Controls().list_cap->isEnabled()) << "no other record while converting";
  EXPECT_TRUE(window_->Controls().memo_source->isReadOnly()) << "typing is not taken meanwhile";
  window_->Tasks().WaitUntilIdle();
  EXPECT_TRUE(errors_.isEmpty());
  EXPECT_EQ(Editor(), *text::GbToTraditional(before));
  EXPECT_EQ(window_->Controls().edit_cap->text(), QString::fromUtf8("簡體"));
  EXPECT_TRUE(window_->Controls().list_cap->isEnabled());
  EXPECT_FALSE(window_->Controls().memo_source->isReadOnly());
  EXPECT_TRUE(window_->Session().saving.HasUnsavedChanges());
}

TEST_F(BackgroundConversion, ACancelledConversionLeavesTextAndBookUnchanged) {
  const std::string before = Editor();
  window_->Menus().Item("N7")->trigger();
  // Cancelled with no events run since the trigger, then given 100 ms in which a late result could
  // still arrive.
  window_->Tasks().Cancel();
  QTest::qWait(100);
  EXPECT_EQ(Editor(), before);
  EXPECT_EQ(window_->Controls().edit_cap->text(), QString::fromUtf8("简体"));
  EXPECT_FALSE(window_->Session().saving.HasUnsavedChanges());
  EXPECT_FALSE(window_->Controls().memo_source->isReadOnly());
  EXPECT_TRUE(errors_.isEmpty());
}

// The editor's own menu stays open to it during a conversion; its edit is kept.
TEST_F(BackgroundConversion, AnEditMadeWhileConvertingIsNotOverwritten) {
  window_->Menus().Item("N7")->trigger();
  ASSERT_TRUE(window_->Tasks().Running());
  // Read-only stops typing but not changes made in code, so this stands in for an edit that gets
  // past it.
  SetEditorBytes(*window_->Controls().memo_source, "edited meanwhile");
  window_->Tasks().WaitUntilIdle();
  EXPECT_EQ(Editor(), "edited meanwhile");
  // The title stays too: text and title are taken together or not at all, so the record is never
  // half converted.
  EXPECT_EQ(window_->Controls().edit_cap->text(), QString::fromUtf8("简体"));
}

}  // namespace
}  // namespace vev::app
