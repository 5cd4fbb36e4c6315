// Keyboard and screen-reader use of the main window and its dialogs: every control that takes
// focus has a name a screen reader can say, every button can be pressed without the mouse, and
// Tab goes through the controls in the order they are read.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QAccessible>
#include <QComboBox>
#include <QDesktopServices>
#include <QDialog>
#include <QInputDialog>
#include <QLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSplitter>
#include <QTest>
#include <QTextBrowser>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <atomic>
#include <functional>

#include "app/auto_lock.h"
#include "app/background_task.h"
#include "app/export_dialogs.h"
#include "app/find_bar.h"
#include "app/form_about.h"
#include "app/form_main.h"
#include "app/main_widgets.h"
#include "app/panel_label.h"
#include "app/password_dialog.h"
#include "app/safety_questions.h"
#include "app/web_links.h"
#include "app_fixture.h"

namespace vev::app {
namespace {

using testing::U;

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
  QLineEdit* filter = window_->findChild<QLineEdit*>(QStringLiteral("EditFilter"));
  // The filter stands above the list it filters.
  const QList<QWidget*> inputs = {c.edit_key, c.edit_book_name, c.list_book, filter,
                                  c.list_cap, c.edit_info,      c.edit_cap,  c.memo_source};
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

// ---- What a keyboard and a screen reader find in a window ----

QString Describe(const QWidget* w) {
  return QStringLiteral("%1 (%2)").arg(w->objectName(),
                                       QString::fromLatin1(w->metaObject()->className()));
}

QAccessibleInterface* Accessible(QWidget* w) {
  return QAccessible::queryAccessibleInterface(w);
}

bool SaysSomething(const QString& name) {
  return std::any_of(name.begin(), name.end(), [](QChar c) { return c.isLetterOrNumber(); });
}

bool IsPressable(QAccessible::Role role) {
  return role == QAccessible::Button || role == QAccessible::Link ||
         role == QAccessible::CheckBox || role == QAccessible::RadioButton;
}

// Shown in top and reached by Tab.
bool TakesTab(const QWidget* w, const QWidget& top) {
  return w->isVisibleTo(&top) && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus) &&
         !ServesAnother(w);
}

// The column a control stands in: the pane of a splitter it is in, or 0.
int ColumnOf(const QWidget* w) {
  for (const QWidget* up = w; up->parentWidget() != nullptr; up = up->parentWidget()) {
    if (auto* splitter = qobject_cast<const QSplitter*>(up->parentWidget())) {
      return splitter->indexOf(const_cast<QWidget*>(up));
    }
  }
  return 0;
}

// The controls in the order a person reads them: column by column, in each column row by row
// (controls whose heights overlap the row's share it), and each row left to right.
QList<QWidget*> ReadingOrder(QList<QWidget*> controls, const QWidget& top) {
  const auto rect = [&top](const QWidget* w) { return QRect(w->mapTo(&top, QPoint()), w->size()); };
  std::stable_sort(controls.begin(), controls.end(), [&](const QWidget* a, const QWidget* b) {
    if (ColumnOf(a) != ColumnOf(b)) return ColumnOf(a) < ColumnOf(b);
    return rect(a).center().y() < rect(b).center().y();
  });
  QList<QWidget*> order;
  for (qsizetype first = 0; first < controls.size();) {
    qsizetype end = first + 1;
    int bottom = rect(controls[first]).bottom();
    while (end < controls.size() && ColumnOf(controls[end]) == ColumnOf(controls[first]) &&
           rect(controls[end]).center().y() <= bottom) {
      bottom = std::max(bottom, rect(controls[end]).bottom());
      ++end;
    }
    QList<QWidget*> row = controls.mid(first, end - first);
    std::stable_sort(row.begin(), row.end(),
                     [&](const QWidget* a, const QWidget* b) { return rect(a).x() < rect(b).x(); });
    order += row;
    first = end;
  }
  return order;
}

// What a screen reader misses in top, one line each: a control that takes focus or can be
// pressed without a name to say, a control that looks clickable (the pointing hand) but is a
// label to it, and a button or link without a press it can give.
QStringList NamingFaults(QWidget& top) {
  QStringList faults;
  for (QWidget* w : top.findChildren<QWidget*>()) {
    if (!w->isVisibleTo(&top) || ServesAnother(w)) continue;
    QAccessibleInterface* accessible = Accessible(w);
    if (accessible == nullptr) continue;
    const QAccessible::Role role = accessible->role();
    if ((TakesTab(w, top) || IsPressable(role) || role == QAccessible::ProgressBar) &&
        !SaysSomething(accessible->text(QAccessible::Name))) {
      faults << QStringLiteral("no name: ") + Describe(w);
    }
    const bool looks_clickable =
        w->testAttribute(Qt::WA_SetCursor) && w->cursor().shape() == Qt::PointingHandCursor;
    if (looks_clickable && !IsPressable(role)) faults << QStringLiteral("a label: ") + Describe(w);
    if (!IsPressable(role)) continue;
    QAccessibleActionInterface* actions = accessible->actionInterface();
    const QStringList names = actions != nullptr ? actions->actionNames() : QStringList();
    if (!names.contains(QAccessibleActionInterface::pressAction()) &&
        !names.contains(QAccessibleActionInterface::toggleAction())) {
      faults << QStringLiteral("no action: ") + Describe(w);
    }
  }
  return faults;
}

// The push buttons of top whose captions have no access key.
QStringList AccessKeyFaults(QWidget& top) {
  QStringList faults;
  for (QPushButton* button : top.findChildren<QPushButton*>()) {
    if (button->isVisibleTo(&top) && !button->text().contains(QLatin1Char('&'))) {
      faults << QStringLiteral("no access key: ") + button->text();
    }
  }
  return faults;
}

// The controls Tab reaches in top, in Tab's order, unless that is not the reading order.
QStringList TabOrderFaults(QWidget& top) {
  QList<QWidget*> tabbed;
  for (QWidget* w : top.findChildren<QWidget*>()) {
    if (TakesTab(w, top)) tabbed << w;
  }
  const QList<QWidget*> expected = ReadingOrder(tabbed, top);
  QList<QWidget*> reached;
  QWidget* w = expected.isEmpty() ? nullptr : expected.first();
  for (int step = 0; w != nullptr && step < 1000 && reached.size() < expected.size(); ++step) {
    if (tabbed.contains(w) && !reached.contains(w)) reached << w;
    w = w->nextInFocusChain();
  }
  if (reached == expected) return {};
  QStringList got, want;
  for (QWidget* x : reached) got << Describe(x);
  for (QWidget* x : expected) want << Describe(x);
  return {QStringLiteral("Tab order: ") + got.join(", "),
          QStringLiteral("reading order: ") + want.join(", ")};
}

// Runs ask, which shows a modal dialog, hands the dialog to look once it is laid out, and then
// closes it unanswered.
void WhileShown(const std::function<void()>& ask, const std::function<void(QDialog&)>& look) {
  bool seen = false;
  QTimer timer;
  timer.setInterval(5);
  QObject::connect(&timer, &QTimer::timeout, [&] {
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (dialog == nullptr || seen || !dialog->isVisible()) return;
    seen = true;
    timer.stop();
    if (dialog->layout() != nullptr) dialog->layout()->activate();
    look(*dialog);
    dialog->done(QDialog::Rejected);
  });
  timer.start();
  ask();
  EXPECT_TRUE(seen) << "no dialog was shown";
}

// Every question and dialog of the window, shown as the window shows it.
struct DialogCase {
  const char* name;
  std::function<void(QWidget* owner)> show;
};

std::vector<DialogCase> Dialogs() {
  const auto box = [](std::unique_ptr<QMessageBox> (*make)(QWidget*)) {
    return [make](QWidget* owner) { make(owner)->exec(); };
  };
  const std::vector<engine::BackupPresenter::Backup> backups = {{"a", "a", 1700000000, 10, 1},
                                                                {"b", "b", 1700000100, 20, 2}};
  return {
      {"unsaved", box(MakeUnsavedBox)},
      {"changed on disk", [](QWidget* o) { MakeChangedOnDiskBox(o, true)->exec(); }},
      {"recover", box(MakeRecoverBox)},
      {"restore", [](QWidget* o) { MakeRestoreBackupBox(o, QStringLiteral("?"))->exec(); }},
      {"export warning", box(MakeExportWarningBox)},
      {"backups", [backups](QWidget* o) { (void)AskBackupToOpen(o, backups); }},
      {"password change", [](QWidget* o) { (void)AskPasswordChange(o, nullptr); }},
      {"new password", [](QWidget* o) { (void)AskNewPassword(o, U("设置密码"), QString()); }},
      {"password again", [](QWidget* o) { (void)AskPasswordAgain(o); }},
      {"backup password", [](QWidget* o) { (void)AskBackupPassword(o, QStringLiteral("b")); }},
      {"yes or no",
       [](QWidget* o) { (void)DialogHooks::Defaults(o, QString()).ask_yes_no(U("?"), U("询问")); }},
      {"costly key",
       [](QWidget* o) { (void)DialogHooks::Defaults(o, QString()).ask_costly_key(U("?")); }},
  };
}

// Applies check to the main window with every part shown (the find bar with its replace row and
// results, the boxes with text and so their clear buttons), to the About window and to every
// dialog, and expects it to find nothing.
class EveryWindow : public Accessibility {
 protected:
  void ExpectNoFaults(const std::function<QStringList(QWidget&)>& check) {
    const auto expect_none = [](const QStringList& faults, const char* where) {
      EXPECT_TRUE(faults.isEmpty()) << where << ":\n" << faults.join('\n').toStdString();
    };
    window_->Finder().Open(true);
    window_->Finder().ShowResults(true);
    window_->Finder().FindBox()->setText(QStringLiteral("one"));
    window_->Finder().ReplaceBox()->setText(QStringLiteral("two"));
    window_->FilterBox().setText(U("第一"));
    window_->layout()->activate();
    QCoreApplication::processEvents();
    expect_none(check(*window_), "main window");

    auto* about = new FormAbout(window_.get());
    about->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(about));
    expect_none(check(*about), "about");
    about->close();

    for (const DialogCase& d : Dialogs()) {
      WhileShown([&] { d.show(window_.get()); },
                 [&](QDialog& dialog) { expect_none(check(dialog), d.name); });
    }
  }
};

TEST_F(EveryWindow, AScreenReaderCanNameAndPressEveryControl) {
  ExpectNoFaults(NamingFaults);
}

TEST_F(EveryWindow, EveryDialogButtonHasAnAccessKey) {
  ExpectNoFaults(AccessKeyFaults);
}

TEST_F(EveryWindow, TabFollowsTheReadingOrder) {
  ExpectNoFaults(TabOrderFaults);
}

// The buttons drawn as panels (the top row above the record) are buttons to the keyboard and to
// a screen reader: Tab reaches them, and Space, Enter and a screen reader's press each give the
// click the mouse gives.
TEST_F(Accessibility, PanelButtonsArePressedByKeysAndByScreenReaders) {
  const MainControls& c = window_->Controls();
  for (PanelLabel* button :
       {c.btn_save, c.btn_font, c.btn_bold, c.btn_about, c.btn_min, c.btn_exit}) {
    SCOPED_TRACE(button->objectName().toStdString());
    EXPECT_EQ(Accessible(button)->role(), QAccessible::Button);
    EXPECT_TRUE(button->focusPolicy() & Qt::TabFocus);
    // Counted, not run: the window would close or hide.
    QObject::disconnect(button, &PanelLabel::Clicked, window_.get(), nullptr);
    int clicks = 0;
    QObject::connect(button, &PanelLabel::Clicked, [&clicks] { ++clicks; });
    QTest::keyClick(button, Qt::Key_Space);
    EXPECT_EQ(clicks, 1);
    QTest::keyClick(button, Qt::Key_Return);
    EXPECT_EQ(clicks, 2);
    QTest::keyClick(button, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(clicks, 3);
    Accessible(button)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(clicks, 4);
    QTest::keyClick(button, Qt::Key_Space, Qt::ControlModifier);
    EXPECT_EQ(clicks, 4) << "a key with Ctrl is no press";
  }
}

TEST_F(Accessibility, TheAboutWindowsButtonClosesItByKeyAndByScreenReader) {
  for (const bool by_key : {true, false}) {
    auto* about = new FormAbout(window_.get());
    about->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(about));
    auto* ok = about->findChild<PanelLabel*>(QStringLiteral("ButtonAbout"));
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(Accessible(ok)->role(), QAccessible::Button);
    EXPECT_EQ(Accessible(ok)->text(QAccessible::Name), U("确定"));
    if (by_key) {
      QTest::keyClick(ok, Qt::Key_Space);
    } else {
      Accessible(ok)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    }
    EXPECT_FALSE(about->isVisible()) << by_key;
  }
}

// The user guide opens from the keyboard too: 帮助 → 用户指南, or F1 anywhere in the window.
TEST_F(Accessibility, F1AndTheHelpMenuOpenTheUserGuide) {
  QAction* guide = Item("NUserGuide");
  EXPECT_TRUE(window_->Menus().Item("NHelpBar")->menu()->actions().contains(guide));
  EXPECT_EQ(guide->shortcut(), QKeySequence(Qt::Key_F1));
  QTextBrowser opened;  // its setSource slot takes the URL, as the desktop would
  QDesktopServices::setUrlHandler(QStringLiteral("file"), &opened, "setSource");
  window_->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
  window_->Controls().memo_source->setFocus();
  QTest::keyClick(window_->Controls().memo_source, Qt::Key_F1);
  EXPECT_EQ(opened.source(), UserGuideUrl());
  opened.setSource(QUrl());
  guide->trigger();
  EXPECT_EQ(opened.source(), UserGuideUrl());
  QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
}

// Parts a screen reader met without a name: the clear buttons of the three boxes that have one,
// the progress bar while a task runs and the list the book list drops down.
TEST_F(Accessibility, ClearButtonsTheProgressBarAndTheBookListsPopupHaveNames) {
  const struct {
    QLineEdit* box;
    const char* name;
  } kBoxes[] = {{&window_->FilterBox(), "清除筛选标题"},
                {window_->Finder().FindBox(), "清除查找"},
                {window_->Finder().ReplaceBox(), "清除替换为"}};
  for (const auto& k : kBoxes) {
    const QList<QToolButton*> clear = k.box->findChildren<QToolButton*>();
    ASSERT_EQ(clear.size(), 1) << k.name;
    EXPECT_EQ(Accessible(clear[0])->text(QAccessible::Name), U(k.name));
  }
  EXPECT_EQ(window_->Controls().list_book->view()->accessibleName(), U("电子书列表"));
  EXPECT_EQ(window_->Controls().list_book->view()->window()->accessibleName(), U("电子书列表"));

  std::atomic<bool> go_on{false};
  window_->Tasks().Start<int>(
      U("正在导入..."), true,
      [&go_on](TaskControl&) {
        while (!go_on) QThread::msleep(1);
        return 0;
      },
      [](int) {});
  auto* bar = window_->findChild<QProgressBar*>(QStringLiteral("TaskProgress"));
  EXPECT_TRUE(SaysSomething(Accessible(bar)->text(QAccessible::Name)));
  EXPECT_EQ(Accessible(bar)->text(QAccessible::Description), U("正在导入..."));
  go_on = true;
  window_->Tasks().WaitUntilIdle();
}

// Ctrl+N shows the new record and puts the focus in its editor, wherever the focus was, so what
// is typed next is the record's text; a filter that would hide the new record is cleared.
TEST_F(Accessibility, CtrlNPutsTheFocusInTheNewRecordsEditor) {
  const MainControls& c = window_->Controls();
  window_->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
  const struct {
    QWidget* focus;
    const char* filter;
    const char* filter_after;
  } kCases[] = {
      {&window_->FilterBox(), "", ""},
      {c.list_cap, "", ""},
      {&window_->FilterBox(), "第", ""},
      {c.edit_cap, "无", "无"},
  };
  for (const auto& k : kCases) {
    const std::string row = std::to_string(&k - kCases);
    window_->FilterBox().setText(U(k.filter));
    k.focus->setFocus(Qt::OtherFocusReason);
    const int records = c.list_cap->count();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_N, Qt::ControlModifier);
    ASSERT_EQ(c.list_cap->count(), records + 1) << row;
    EXPECT_EQ(window_->Session().records.CurIndex(), records) << row;
    EXPECT_TRUE(c.memo_source->hasFocus()) << row;
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("hello"));
    EXPECT_EQ(c.memo_source->toPlainText(), QStringLiteral("hello")) << row;
    EXPECT_EQ(window_->FilterBox().text(), U(k.filter_after)) << row;
    EXPECT_FALSE(c.list_cap->isRowHidden(records)) << row;
  }
}

}  // namespace
}  // namespace vev::app
