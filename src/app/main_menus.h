#pragma once

#include <QHash>
#include <QString>

class QAction;
class QMainWindow;
class QMenu;
class QMenuBar;
class QObject;

namespace vev::app {

// The four menus of the main window. Every item, separator and submenu holder is a QAction with
// its design name as objectName; a "tag" property of 1 asks for the automatic title.
struct MainMenus {
  QMenu* pop_list = nullptr;
  QMenu* pop_tray = nullptr;
  QMenu* pop_edit = nullptr;
  QMenuBar* main_menu = nullptr;
  QHash<QString, QAction*> items;

  QAction* Item(const QString& name) const;
};

MainMenus BuildMenus(QMainWindow& window);

// Runs each time the record menu or the tray menu opens: NWrap is checked exactly when the
// current record's WRAP is "ON", and the items that need a selected record show only with one.
void ApplyRecordMenuRule(const MainMenus& menus, bool wrap_on, bool record_selected);

// Tag of the control or item that raised a command (0 when it has none).
int TagOf(const QObject* sender);

}  // namespace vev::app
