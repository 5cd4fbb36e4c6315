// Saving a large book writes it on a worker: the file is the one a direct save writes, typing
// goes on meanwhile and stays unsaved, and quitting waits for the save.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QFile>
#include <QListWidget>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QTest>

#include "app/background_task.h"
#include "app/form_main.h"
#include "app/main_widgets.h"
#include "app_fixture.h"
#include "engine/book_lock.h"

namespace vev::app {
namespace {

using testing::Gbk;

QString U(const char* utf8) {
  return QString::fromUtf8(utf8);
}

class BookSaving : public ::testing::Test {
 protected:
  void SetUp() override { testing::TestApp(); }

  // A window on folder's book "a", shown, with record 0 selected.
  std::unique_ptr<FormMain> Open(const QTemporaryDir& dir) {
    testing::WriteBook(dir.path() + "/a.vev", "", {{"甲", "one"}, {"乙", "two"}});
    auto window = std::make_unique<FormMain>(dir.path() + "/");
    window->Hooks().ask_unsaved = [this] {
      ++unsaved_questions_;
      return UnsavedAnswer::kSave;
    };
    window->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    return window;
  }
  // The title box and the editor of record 0 get new text, still pending.
  static void Edit(FormMain& window) {
    window.Controls().edit_cap->setText(U("新标题"));
    window.Controls().memo_source->setPlainText(U("改过的正文"));
  }
  static QByteArray FileOf(const QTemporaryDir& dir) {
    QFile file(dir.path() + "/a.vev");
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return file.readAll();
  }

  int unsaved_questions_ = 0;
};

TEST_F(BookSaving, ABackgroundSaveWritesTheDirectSavesFileAndTypingMeanwhileStaysUnsaved) {
  QTemporaryDir direct_dir;
  std::unique_ptr<FormMain> direct = Open(direct_dir);
  Edit(*direct);
  direct->Menus().Item("NSaveBook")->trigger();
  ASSERT_EQ(direct->StatusText(3), U("保存成功!"));

  QTemporaryDir dir;
  std::unique_ptr<FormMain> window = Open(dir);
  window->SetBackgroundFromBytes(1);
  Edit(*window);
  window->Menus().Item("NSaveBook")->trigger();
  ASSERT_TRUE(window->Tasks().Running());
  EXPECT_FALSE(window->Controls().list_cap->isEnabled()) << "no record change meanwhile";
  EXPECT_FALSE(window->Menus().main_menu->isEnabled()) << "no second save, no other book";
  EXPECT_FALSE(window->Controls().memo_source->isReadOnly()) << "typing goes on";
  window->Controls().memo_source->moveCursor(QTextCursor::End);
  QTest::keyClicks(window->Controls().memo_source, "+");
  window->Tasks().WaitUntilIdle();

  EXPECT_EQ(window->StatusText(3), U("保存成功!"));
  EXPECT_EQ(FileOf(dir), FileOf(direct_dir));
  EXPECT_TRUE(window->Session().saving.HasUnsavedChanges()) << "what was typed during the save";
  EXPECT_TRUE(window->Controls().list_cap->isEnabled());

  EXPECT_TRUE(window->close());
  EXPECT_EQ(unsaved_questions_, 1);
  EXPECT_EQ(testing::ReadBodies(dir.path() + "/", "a", "")[0], Gbk("改过的正文+"));
}

TEST_F(BookSaving, QuittingDuringASaveWaitsForItAndAsksNothing) {
  QTemporaryDir dir;
  std::unique_ptr<FormMain> window = Open(dir);
  window->SetBackgroundFromBytes(1);
  Edit(*window);
  window->Menus().Item("NSave")->trigger();
  ASSERT_TRUE(window->Tasks().Running());
  EXPECT_TRUE(window->close());
  EXPECT_FALSE(window->Tasks().Running());
  EXPECT_FALSE(window->Session().saving.Saving());
  EXPECT_EQ(unsaved_questions_, 0);
  EXPECT_EQ(testing::ReadBodies(dir.path() + "/", "a", "")[0], Gbk("改过的正文"));
}

// Another program (here another descriptor) holds the book's lock: the window does not wait on
// its own thread; a worker waits while the status says so, and the save ends when the lock is
// free, or leaves everything unsaved when the user stops waiting. Small and large books alike.
TEST_F(BookSaving, ASaveWaitsForAHeldLockOnAWorkerAndMayBeStopped) {
  for (const bool large : {false, true}) {
    SCOPED_TRACE(large ? "large" : "small");
    QTemporaryDir dir;
    std::unique_ptr<FormMain> window = Open(dir);
    if (large) window->SetBackgroundFromBytes(1);
    const QByteArray before = FileOf(dir);
    auto other = engine::BookLock::Acquire(NativePath(dir.path() + "/a.vev"));
    ASSERT_TRUE(other.Held());

    Edit(*window);
    window->Menus().Item("NSaveBook")->trigger();
    ASSERT_TRUE(window->Tasks().Running()) << "the window's thread goes on";
    EXPECT_TRUE(window->StatusText(3).startsWith(U("正在等待其他程序释放电子书…")));
    EXPECT_TRUE(window->StatusText(3).contains(QStringLiteral("pid"))) << "names the holder";
    QTest::keyClick(window.get(), Qt::Key_Escape);
    EXPECT_FALSE(window->Tasks().Running());
    EXPECT_EQ(window->StatusText(3), U("其他程序仍在使用电子书，未保存，改动仍在!"));
    EXPECT_FALSE(window->Session().saving.Saving());
    EXPECT_TRUE(window->Session().saving.HasUnsavedChanges());
    EXPECT_EQ(FileOf(dir), before);

    window->Menus().Item("NSaveBook")->trigger();
    ASSERT_TRUE(window->Tasks().Running());
    QTest::qWait(50);
    EXPECT_EQ(FileOf(dir), before) << "nothing written while the lock is held";
    other = engine::BookLock();
    window->Tasks().WaitUntilIdle();
    EXPECT_EQ(window->StatusText(3), U("保存成功!"));
    EXPECT_FALSE(window->Session().saving.HasUnsavedChanges());
    EXPECT_EQ(testing::ReadBodies(dir.path() + "/", "a", "")[0], Gbk("改过的正文"));
  }
}

// A book another program deleted meanwhile is saved with the mode it had when read, never the
// umask's (here one that would let everyone read it); a book still there keeps the mode its
// owner gave it. Small and large books alike.
TEST_F(BookSaving, ABookDeletedMeanwhileIsSavedWithTheModeItHadWhenRead) {
  const mode_t umask_before = ::umask(022);
  const struct {
    mode_t when_read;
    bool removed;      // deleted by another program before the save
    mode_t meanwhile;  // else its mode changed to this before the save
    mode_t after;
  } kCases[] = {
      {0600, true, 0, 0600},     {0640, true, 0, 0640},     {0604, true, 0, 0604},
      {0600, false, 0640, 0640}, {0644, false, 0600, 0600},
  };
  for (const bool large : {false, true}) {
    for (const auto& k : kCases) {
      SCOPED_TRACE(::testing::Message() << (large ? "large " : "small ") << std::oct << k.when_read
                                        << " removed " << k.removed << " " << k.meanwhile);
      QTemporaryDir dir;
      const QByteArray path = QFile::encodeName(dir.path() + "/a.vev");
      testing::WriteBook(dir.path() + "/a.vev", "", {{"甲", "one"}});
      ASSERT_EQ(::chmod(path.constData(), k.when_read), 0);
      auto window = std::make_unique<FormMain>(dir.path() + "/");
      if (large) window->SetBackgroundFromBytes(1);
      window->Session().records.ListCapClick(0);
      window->Controls().memo_source->setPlainText(U("改过的正文"));
      if (k.removed) {
        ASSERT_EQ(::unlink(path.constData()), 0);
      } else {
        ASSERT_EQ(::chmod(path.constData(), k.meanwhile), 0);
      }
      window->Menus().Item("NSaveBook")->trigger();
      window->Tasks().WaitUntilIdle();
      ASSERT_EQ(window->StatusText(3), U("保存成功!"));
      struct stat st {};
      ASSERT_EQ(::stat(path.constData(), &st), 0);
      EXPECT_EQ(st.st_mode & 07777, k.after) << std::oct << (st.st_mode & 07777);
    }
  }
  ::umask(umask_before);
}

}  // namespace
}  // namespace vev::app
