// Every command the window offers does something: each item of its menus (the menu bar, the
// record, tray and edit menus, and menus filled as they open) and each action of the window
// has a handler.
#include <gtest/gtest.h>

#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QMenuBar>
#include <QSet>
#include <QToolBar>

#include "app/form_main.h"
#include "app/settings.h"
#include "app/window_settings.h"
#include "app_fixture.h"

namespace vev::app {
namespace {

using testing::RecordSpec;
using testing::U;

// QObject::receivers is protected; a pointer to it taken through a class of its own calls it on
// any object.
struct SignalPeek : QObject {
  static int Receivers(const QObject& object, const char* signal) {
    return (object.*(&SignalPeek::receivers))(signal);
  }
};

bool Connected(const QObject* object, const char* signal) {
  return object != nullptr && SignalPeek::Receivers(*object, signal) > 0;
}

// An item is handled by its own triggered or toggled signal, or by those of a menu, menu bar,
// tool bar or group it belongs to.
bool Handled(const QAction& action) {
  if (Connected(&action, SIGNAL(triggered(bool))) || Connected(&action, SIGNAL(toggled(bool)))) {
    return true;
  }
  if (Connected(action.actionGroup(), SIGNAL(triggered(QAction*)))) return true;
  for (const QObject* owner : action.associatedObjects()) {
    if (Connected(owner, SIGNAL(triggered(QAction*)))) return true;
    if (Connected(owner, SIGNAL(actionTriggered(QAction*)))) return true;
  }
  return false;
}

// A placeholder that says a list is empty ("(无)") is no command.
bool IsCommand(const QAction& action) {
  if (action.isSeparator() || action.menu() != nullptr) return false;
  return action.isEnabled() || !action.objectName().isEmpty();
}

// Every action the window holds or shows in a menu, after each menu filled itself as it opens.
QSet<QAction*> CommandsOf(FormMain& window) {
  const QList<QMenu*> menus = window.findChildren<QMenu*>();
  for (QMenu* menu : menus) emit menu->aboutToShow();
  QSet<QAction*> actions;
  const auto take = [&actions](const QList<QAction*>& list) {
    for (QAction* action : list) {
      if (IsCommand(*action)) actions.insert(action);
    }
  };
  take(window.findChildren<QAction*>());
  take(window.actions());
  take(window.menuBar()->actions());
  for (QMenu* menu : window.findChildren<QMenu*>()) take(menu->actions());
  for (QToolBar* bar : window.findChildren<QToolBar*>()) take(bar->actions());
  return actions;
}

class MenuHandlers : public testing::WindowTest {};

TEST_F(MenuHandlers, EveryItemOfEveryMenuHasAHandler) {
  testing::WriteBook(folder_ + "a.vev", "", {RecordSpec{"one", "1"}, RecordSpec{"two", "2"}});
  NoteRecentBook(AppSettings(), folder_ + "a.vev");  // the recent books' menu lists one
  FormMain& window = MakeWindow();
  const QSet<QAction*> actions = CommandsOf(window);
  ASSERT_GT(actions.size(), 30) << "the menus were not found";
  QStringList without;
  for (const QAction* action : actions) {
    if (!Handled(*action)) {
      without << QStringLiteral("%1 (%2)").arg(action->objectName(), action->text());
    }
  }
  EXPECT_TRUE(without.isEmpty()) << "items without a handler: "
                                 << without.join(QStringLiteral(", ")).toStdString();
}

}  // namespace
}  // namespace vev::app
