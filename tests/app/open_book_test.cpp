/*
 * Opens books through the file dialog, the recent books' menu and a plain start, and checks which
 * book the window ends up with. The fixture puts one book in the window's own folder and two in
 * another; a test sets the dialog's answer, triggers a menu item and reads the session and the
 * book list. One test changes the folder from outside and waits for the list to follow.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>

#include "app/form_main.h"
#include "app/main_widgets.h"
#include "app/settings.h"
#include "app/window_port_impl.h"
#include "app/window_settings.h"
#include "app_fixture.h"

namespace vev::app {
namespace {

using testing::RecordSpec;

class OpenAnyBook : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::TestApp();
    ASSERT_TRUE(home_.isValid() && elsewhere_.isValid());
    testing::WriteBook(home_.filePath("home.vev"), "", {RecordSpec{"家", "home"}});
    for (const char* name : {"far", "near"}) {
      testing::WriteBook(elsewhere_.filePath(QString(name) + ".vev"), "", {RecordSpec{name, name}});
    }
    window_ = std::make_unique<FormMain>(home_.path() + "/");
    // The hook stands in for the file dialog and reads chosen_ at each call, so a test can change
    // the answer between two triggers.
    window_->Hooks().ask_file_to_open = [this](const QString&, const QString&) { return chosen_; };
  }

  QMenu* Recent() const { return window_->Menus().Item("NRecentBooks")->menu(); }

  // Members are destroyed in reverse order, so the window goes before the folders it works in are
  // deleted.
  QTemporaryDir home_, elsewhere_;
  std::unique_ptr<FormMain> window_;
  QString chosen_;
};

TEST_F(OpenAnyBook, OpenBookShowsTheChosenBookAndItsFolder) {
  QAction* open = window_->Menus().Item("NOpenBook");
  EXPECT_EQ(open->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_O));
  chosen_ = elsewhere_.filePath("near.vev");
  open->trigger();
  EXPECT_EQ(window_->Session().books.BookPath(), chosen_.toStdString());
  EXPECT_EQ(window_->Controls().list_book->count(), 2);
  EXPECT_EQ(window_->Controls().list_book->currentText(), "near");
  EXPECT_EQ(RecentBooks(AppSettings()).first(), chosen_);

  chosen_.clear();  // the dialog was cancelled
  open->trigger();
  EXPECT_EQ(window_->Session().books.BookPath(), elsewhere_.filePath("near.vev").toStdString());
}

TEST_F(OpenAnyBook, RecentBooksListsAndReopensTheLastOnes) {
  chosen_ = elsewhere_.filePath("far.vev");
  window_->Menus().Item("NOpenBook")->trigger();
  // The menu fills itself on aboutToShow, so emitting the signal refreshes its items without
  // showing it.
  emit Recent()->aboutToShow();
  const QList<QAction*> items = Recent()->actions();
  ASSERT_EQ(items.size(), 2);  // far, then home, where the window started
  EXPECT_EQ(items[0]->text(), "far");
  EXPECT_EQ(items[1]->text(), "home");
  // Reopening home moves it to the front, which leaves far at index 1 for the steps below.
  items[1]->trigger();
  EXPECT_EQ(window_->Session().books.BookPath(), home_.filePath("home.vev").toStdString());

  QFile::remove(elsewhere_.filePath("far.vev"));
  emit Recent()->aboutToShow();
  Recent()->actions()[1]->trigger();  // far, gone now
  // Choosing a book whose file is gone keeps the open book and drops the lost one from the list.
  EXPECT_EQ(window_->Session().books.BookPath(), home_.filePath("home.vev").toStdString());
  EXPECT_EQ(RecentBooks(AppSettings()), QStringList{home_.filePath("home.vev")});
}

// Another program (a file manager, a sync program) adds, removes and renames books while the
// window shows the folder; nothing asks, and the open book keeps its unsaved changes.
TEST_F(OpenAnyBook, TheBookListFollowsItsFolderKeepingTheOpenBookChosen) {
  window_->Hooks().ask_unsaved = [] {
    ADD_FAILURE() << "a change in the folder asks nothing";
    return UnsavedAnswer::kCancel;
  };
  const QComboBox& list = *window_->Controls().list_book;
  const auto shows = [&](const QStringList& names, const QString& chosen) {
    const auto now = [&] {
      QStringList items;
      for (int i = 0; i < list.count(); ++i) items << list.itemText(i);
      return items == names && list.currentText() == chosen;
    };
    // Changes in the folder reach the list through the event loop some time later, so the check is
    // repeated for up to five seconds instead of made once.
    return QTest::qWaitFor(now, 5000);
  };
  ASSERT_TRUE(shows({"home"}, "home"));
  window_->Controls().memo_source->setPlainText("typed here");
  const auto book = [&](const char* name) { return home_.filePath(QString(name) + ".vev"); };

  testing::WriteBook(book("a"), "", {RecordSpec{"A", "a"}});
  EXPECT_TRUE(shows({"a", "home"}, "home"));
  QFile::rename(book("a"), book("b"));
  EXPECT_TRUE(shows({"b", "home"}, "home"));
  QFile::remove(book("home"));
  EXPECT_TRUE(shows({"b"}, ""));
  // Losing its file clears the choice in the list, but the session keeps the book's path and the
  // typed text, so the save below can create the file again.
  EXPECT_EQ(window_->Session().books.BookPath(), book("home").toStdString());
  EXPECT_TRUE(window_->Session().saving.HasUnsavedChanges());

  window_->Menus().Item("NSaveBook")->trigger();  // writes it back
  EXPECT_TRUE(shows({"b", "home"}, "home"));
  EXPECT_FALSE(window_->Session().saving.HasUnsavedChanges());
}

// Without a remembered book the window opens the first book of its folder, yet not a conflict
// copy while anything else is there, though "notes.sync-conflict-…" sorts before "notes.vev".
TEST(StartWithoutRememberedBook, OpensTheBookRatherThanItsConflictCopy) {
  testing::TestApp();
  QTemporaryDir folder;
  const QString copy = folder.filePath("notes.sync-conflict-20261216-101010-ABCDEFG.vev");
  testing::WriteBook(copy, "", {RecordSpec{"copy", "theirs"}});
  testing::WriteBook(folder.filePath("notes.vev"), "", {RecordSpec{"book", "ours"}});
  FormMain window(folder.path() + "/");
  EXPECT_EQ(window.Session().books.BookPath(), folder.filePath("notes.vev").toStdString());

  QFile::remove(folder.filePath("notes.vev"));
  // With the book gone the conflict copy is the only one left, and it is opened rather than
  // nothing.
  FormMain alone(folder.path() + "/");
  EXPECT_EQ(alone.Session().books.BookPath(), copy.toStdString());
}

}  // namespace
}  // namespace vev::app
