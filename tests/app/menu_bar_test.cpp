// The menu bar holds every command of the other menus, each menu and item with its own access key,
// and the keys it shows do what they say without taking the keys of the boxes and the list.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QSet>
#include <QTest>

#include "app/find_bar.h"
#include "app/form_main.h"
#include "app/main_widgets.h"
#include "app_fixture.h"

namespace vev::app {
namespace {

using testing::RecordSpec;
using testing::U;

// Every item reachable from menu, submenus included.
void CollectItems(const QMenu& menu, QSet<const QAction*>& items) {
  for (const QAction* action : menu.actions()) {
    if (action->isSeparator()) continue;
    items.insert(action);
    if (action->menu() != nullptr) CollectItems(*action->menu(), items);
  }
}

class MenuBar : public testing::WindowTest {
 protected:
  FormMain& OpenShown() {
    testing::WriteBook(folder_ + "a.vev", "",
                       {RecordSpec{"一", "one"}, RecordSpec{"二", "two"}, RecordSpec{"三", "3"}});
    FormMain& window = MakeShownWindow();
    QApplication::setActiveWindow(&window);
    EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    return window;
  }
  QStringList Titles() const {
    QStringList titles;
    for (int row = 0; row < C().list_cap->count(); ++row) titles << C().list_cap->item(row)->text();
    return titles;
  }
};

TEST_F(MenuBar, HoldsEveryItemOfTheRecordAndTextBoxMenus) {
  MakeWindow();
  QSet<const QAction*> in_bar;
  for (const QAction* menu : window_->Menus().main_menu->actions())
    CollectItems(*menu->menu(), in_bar);
  QSet<const QAction*> wanted;
  CollectItems(*window_->Menus().pop_list, wanted);
  CollectItems(*window_->Menus().pop_edit, wanted);
  // Embedded books are never shown; their holder and 其它命令 only hold items placed elsewhere.
  for (const char* name : {"NBook", "NIncludeBook", "NOther"}) wanted.remove(Item(name));
  for (const QAction* action : wanted) {
    EXPECT_TRUE(in_bar.contains(action)) << action->objectName().toStdString();
  }
}

TEST_F(MenuBar, EveryMenuAndItemHasItsOwnAccessKey) {
  testing::ExpectDistinctAccessKeys(*MakeWindow().Menus().main_menu);
}

TEST_F(MenuBar, WindowKeysRunTheirItems) {
  OpenShown();
  QTest::keyClick(window_.get(), Qt::Key_N, Qt::ControlModifier);
  EXPECT_EQ(C().list_cap->count(), 4) << "Ctrl+N makes a blank record";
  window_->Session().records.ListCapClick(0);
  QTest::keyClick(window_.get(), Qt::Key_Down, Qt::AltModifier);
  EXPECT_EQ(Titles().mid(0, 2), QStringList({U("二"), U("一")})) << "Alt+Down moves it down";
  QTest::keyClick(window_.get(), Qt::Key_F, Qt::ControlModifier);
  EXPECT_TRUE(window_->Finder().isVisible());
}

// The record menu hides what needs a record while none is current; once it closes, the keys of
// those items work again for the record chosen since.
TEST_F(MenuBar, KeysOfItemsTheRecordMenuHidWorkAfterItCloses) {
  OpenShown();
  window_->Session().records.ListCapClick(-1);
  QMenu* menu = Item("NRecordBar")->menu();
  emit menu->aboutToShow();
  EXPECT_FALSE(Item("NCopyToClip")->isVisible());
  emit menu->aboutToHide();
  window_->Session().records.ListCapClick(1);
  QApplication::clipboard()->clear();
  QTest::keyClick(window_.get(), Qt::Key_F8);
  EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("two")) << "F8 copies the record";
}

// The keys the menus show for the boxes and the list stay theirs: Delete in the editor deletes a
// character, never the record, and Delete in the list deletes the record once.
TEST_F(MenuBar, KeysOfTheBoxesAndTheListStayTheirs) {
  OpenShown();
  QPlainTextEdit* editor = C().memo_source;
  editor->setFocus();
  editor->moveCursor(QTextCursor::Start);
  QTest::keyClick(editor, Qt::Key_Delete);
  EXPECT_EQ(editor->toPlainText(), "ne");
  EXPECT_EQ(C().list_cap->count(), 3);
  C().list_cap->setFocus();
  QTest::keyClick(C().list_cap, Qt::Key_Delete);
  EXPECT_EQ(Titles(), QStringList({U("二"), U("三")}));
}

}  // namespace
}  // namespace vev::app
