#pragma once

#include <QHash>
#include <QString>

class QAction;
class QMainWindow;
class QMenu;
class QMenuBar;
class QObject;

namespace vev::app {

// The menus of the main window: the record, tray and text-box menus and the menu bar, whose
// 编辑, 资料, 查找, 视图 and 帮助 show the other menus' items again beside commands of their own.
// Every item, separator and submenu holder of the first four is a QAction with its design name as
// objectName; a "tag" property of 1 asks for the automatic title.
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
// The items that need a selected record, shown or hidden. A hidden item's key does nothing, so
// they show again whenever the menu closes.
void ShowRecordItems(const MainMenus& menus, bool shown);

// A caption without its access key: "简体转繁体(&T)" is "简体转繁体", "&Copy" is "Copy".
QString PlainCaption(const QString& caption);

// Tag of the control or item that raised a command (0 when it has none).
int TagOf(const QObject* sender);

}  // namespace vev::app
