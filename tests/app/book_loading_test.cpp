/*
 * Compares a book opened in the window's constructor with the same book opened after the window is
 * shown, and checks the editor's byte count. The first test takes a snapshot of each window with
 * ShownBy and compares them field by field, then applies a wrong password on a worker. Work on a
 * worker ends through the event loop, so the tests wait for it before they read the window's
 * state.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QListWidget>
#include <QTemporaryDir>
#include <QTest>

#include "app/background_task.h"
#include "app/editor_positions.h"
#include "app/form_main.h"
#include "app/main_widgets.h"
#include "app_fixture.h"

namespace vev::app {
namespace {

using testing::Gbk;

class BookLoading : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::TestApp();
    ASSERT_TRUE(dir_.isValid());
    folder_ = dir_.path() + "/";
    // The records cover a text of two lines, a plain ASCII text and an empty text.
    testing::WriteBook(folder_ + "a.vev", "",
                       {{"第一", "第一条\r\n资料"}, {"second", "text"}, {"三", ""}});
  }

  // What a user sees after opening, together with the book's own lines, so a difference in either
  // the display or the data shows up.
  struct Shown {
    QStringList titles;
    std::string editor;
    format::Lines lines;
    QString status;
  };
  static Shown ShownBy(FormMain& window) {
    Shown shown;
    const QListWidget& list = *window.Controls().list_cap;
    for (int i = 0; i < list.count(); ++i) shown.titles << list.item(i)->text();
    shown.editor = EditorBytes(*window.Controls().memo_source);
    shown.lines = window.Session().book.Lines();
    shown.status = window.StatusText(3);
    return shown;
  }

  QTemporaryDir dir_;
  QString folder_;
};

TEST_F(BookLoading, ABookOpenedThroughTheProgressPathIsTheBookOpenedAtOnce) {
  FormMain at_once(folder_);
  const Shown expected = ShownBy(at_once);
  ASSERT_EQ(expected.titles.size(), 3);

  FormMain later(folder_, QString(), FormMain::StartOpen::kAfterShow);
  EXPECT_TRUE(later.Session().book.Titles().empty()) << "nothing is read before the window shows";
  later.show();
  // The book is read only once events are processed; this macro runs the event loop while it
  // waits.
  QTRY_VERIFY(later.Session().book.Ready());
  // Lets a task still running finish, so that the snapshot does not catch a half-updated window.
  later.Tasks().WaitUntilIdle();
  const Shown got = ShownBy(later);
  EXPECT_EQ(got.titles, expected.titles);
  EXPECT_EQ(got.editor, expected.editor);
  EXPECT_EQ(got.lines, expected.lines);
  EXPECT_EQ(got.status, expected.status);
  EXPECT_TRUE(later.Controls().list_cap->isEnabled());

  // Picking a book or applying a password reads it on a worker too once it is large enough.
  later.SetBackgroundFromBytes(1);
  // The book was written under the empty password, so this one cannot open it and the book ends up
  // locked.
  later.Controls().edit_key->setText("wrong");
  QTest::keyClick(later.Controls().edit_key, Qt::Key_Return);
  EXPECT_TRUE(later.Tasks().Running());
  EXPECT_FALSE(later.Controls().list_book->isEnabled());
  later.Tasks().WaitUntilIdle();
  EXPECT_EQ(later.Session().book.State(), engine::BookState::kLocked);
  EXPECT_EQ(later.StatusText(3), QString::fromUtf8("输入的密钥未通过验证!"));
}

TEST_F(BookLoading, TheEditorsByteCountComesFromItsLinesWithoutBuildingTheText) {
  FormMain window(folder_);
  MainWindowPort port(window.Controls(), window.Hooks());
  // In GBK these texts take 0, 11, 6 and 4 bytes. They cover no text, an empty line in the middle,
  // a line end at the very end, and bytes that form no GBK pair.
  for (const std::string& text : {std::string(), Gbk("中文\r\n\r\nabc"), Gbk("一行") + "\r\n",
                                  std::string("\x80\xFF x", 4)}) {
    port.SetEditorText(text);
    EXPECT_EQ(port.EditorTextSize(), port.EditorText().size()) << text;
  }
}

}  // namespace
}  // namespace vev::app
