// Keyboard and screen-reader use of the main window: every control that takes focus has a name a
// screen reader can say, and Tab goes through the inputs in the order they are read.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QAccessible>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTest>

#include "app/auto_lock.h"
#include "app/form_main.h"
#include "app/main_widgets.h"
#include "app/panel_label.h"
#include "app_fixture.h"

namespace vev::app {
namespace {

class Accessibility : public testing::WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    testing::WriteBook(folder_ + "a.vev", "", {{"第一", "one"}});
    MakeShownWindow();
  }
};

// A widget that only serves another (a combo box's list, a scroll area's inner parts) is named
// by the one it serves.
bool ServesAnother(const QWidget* w) {
  for (const QWidget* up = w->parentWidget(); up != nullptr; up = up->parentWidget()) {
    if (qobject_cast<const QComboBox*>(up) != nullptr ||
        qobject_cast<const QAbstractScrollArea*>(up) != nullptr) {
      return true;
    }
  }
  return false;
}

TEST_F(Accessibility, EveryControlThatTakesFocusHasAName) {
  QStringList nameless;
  for (QWidget* w : window_->findChildren<QWidget*>()) {
    if (!(w->focusPolicy() & Qt::TabFocus) || ServesAnother(w)) continue;
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(w);
    ASSERT_NE(accessible, nullptr) << w->objectName().toStdString();
    const QString name = accessible->text(QAccessible::Name).trimmed();
    // Signs such as ↑ or ✕ say nothing when read out.
    const bool says_something =
        std::any_of(name.begin(), name.end(), [](QChar c) { return c.isLetterOrNumber(); });
    if (!says_something) {
      nameless << QStringLiteral("%1 (%2) \"%3\"")
                      .arg(w->objectName(), QString::fromLatin1(w->metaObject()->className()),
                           name);
    }
  }
  EXPECT_TRUE(nameless.isEmpty()) << nameless.join(QStringLiteral(", ")).toStdString();
}

// The boxes are named by the headings above them, which are their buddies.
TEST_F(Accessibility, TheBoxesAreNamedByTheirHeadings) {
  const MainControls& c = window_->Controls();
  const std::pair<QWidget*, const char*> cases[] = {
      {c.edit_key, "电子书密码"},  {c.edit_book_name, "新建电子书名"}, {c.list_book, "电子书列表"},
      {c.list_cap, "资料列表"},    {c.edit_info, "当前资料附加信息"},  {c.edit_cap, "当前资料标题"},
      {c.memo_source, "资料内容"},
  };
  for (const auto& [box, heading] : cases) {
    EXPECT_EQ(box->accessibleName(), testing::U(heading)) << heading;
  }
  EXPECT_EQ(c.panel_pwd_head->buddy(), c.edit_key);
  EXPECT_EQ(c.panel_head_source->buddy(), c.memo_source);
}

TEST_F(Accessibility, TabGoesThroughTheInputsInReadingOrder) {
  const MainControls& c = window_->Controls();
  const QList<QWidget*> inputs = {c.edit_key,
                                  c.edit_book_name,
                                  c.list_book,
                                  c.list_cap,
                                  window_->findChild<QLineEdit*>(QStringLiteral("EditFilter")),
                                  c.edit_info,
                                  c.edit_cap,
                                  c.memo_source};
  QList<QWidget*> reached;
  QWidget* w = c.edit_key;
  for (int step = 0; step < 200 && reached.size() < inputs.size(); ++step) {
    if (inputs.contains(w) && !reached.contains(w)) reached << w;
    w = w->nextInFocusChain();
  }
  EXPECT_EQ(reached, inputs);
}

// Tab types a tab into the record only in the mode for it, which is off at first; Ctrl+Tab and
// Ctrl+Shift+Tab always leave the editor, so the keyboard never gets stuck in it.
TEST_F(Accessibility, TabLeavesTheEditorUnlessTabsAreWantedAndCtrlTabAlwaysLeaves) {
  const MainControls& c = window_->Controls();
  window_->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
  QAction* mode = Item("NTabInsertsTab");
  EXPECT_TRUE(mode->isCheckable());
  EXPECT_FALSE(mode->isChecked());
  const struct {
    bool mode;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    bool typed;
  } kCases[] = {
      {false, Qt::Key_Tab, Qt::NoModifier, false},
      {true, Qt::Key_Tab, Qt::NoModifier, true},
      {false, Qt::Key_Tab, Qt::ControlModifier, false},
      {true, Qt::Key_Tab, Qt::ControlModifier, false},
      {true, Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier, false},
  };
  for (const auto& k : kCases) {
    const std::string row = std::to_string(&k - kCases);
    mode->setChecked(k.mode);
    c.memo_source->setPlainText(QStringLiteral("one"));
    c.memo_source->setFocus(Qt::OtherFocusReason);
    ASSERT_TRUE(c.memo_source->hasFocus()) << row;
    QTest::keyClick(c.memo_source, k.key, k.modifiers);
    EXPECT_EQ(c.memo_source->toPlainText().contains(QLatin1Char('\t')), k.typed) << row;
    EXPECT_EQ(c.memo_source->hasFocus(), k.typed) << row;
  }
}

}  // namespace
}  // namespace vev::app
