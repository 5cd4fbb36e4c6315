/*
 * Builds the three popup menus and the menu bar, and fills a table from item name to action
 * through which later code reaches every entry registered there. Order matters: the popups create
 * the shared actions first, the bar's menus then place those same actions again, and the keys are
 * set last, when the names they look up exist. A shared action has a single state, so hiding it,
 * ticking it or giving it a key in one menu does the same in the other. Names are fixed lookup
 * keys, while captions go through translation and may change with the language.
 */
#include "app/main_menus.h"

#include <QAction>
#include <QCoreApplication>
#include <QKeySequence>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>
#include <cassert>
#include <initializer_list>
#include <utility>

namespace vev::app {
namespace {

// Lends tr() to the free functions below, which have no QObject class of their own. The strings
// are looked up under the context "MainMenus", so changing that name would part them from
// translations filed under it.
struct MenuText {
  Q_DECLARE_TR_FUNCTIONS(MainMenus)
};

// Creates entries and records them by name in the MainMenus it was given, or places recorded ones
// a second time. It keeps only a reference, so that MainMenus must outlive the builder.
class MenuBuilder {
 public:
  explicit MenuBuilder(MainMenus& menus) : menus_(menus) {}

  // The new action belongs to the menu it is created in, even when Place later shows it elsewhere.
  // A tag of 0 is not stored, since TagOf reads a missing tag as 0 anyway.
  QAction* Add(QMenu* menu, const char* name, const QString& caption, int tag = 0) {
    QAction* action = menu->addAction(caption);
    return Register(action, name, tag);
  }
  // A separator is registered like a command, so it too needs a name no other entry uses.
  QAction* Separator(QMenu* menu, const char* name) {
    return Register(menu->addSeparator(), name, 0);
  }
  // A menu of the menu bar, its menu action registered under name.
  QMenu* BarMenu(QMenuBar* bar, const char* name, const QString& caption) {
    QMenu* menu = bar->addMenu(caption);
    // Menu and menu action get different object names: for "NEditBar" the menu is "NEditBarMenu"
    // and its action, the one in the table, is "NEditBar".
    menu->setObjectName(QString::fromLatin1(name) + "Menu");
    Register(menu->menuAction(), name, 0);
    return menu;
  }
  // Shows an item already built for another menu here as well: one action, one handler.
  void Place(QMenu* menu, const char* name) {
    // The lookup gives nullptr for a name not yet registered, so the menu that creates an item has
    // to be built before any menu that places it.
    QAction* action = menus_.items.value(QString::fromLatin1(name));
    assert(action != nullptr);
    menu->addAction(action);
  }
  void Place(QMenu* menu, std::initializer_list<const char*> names) {
    for (const char* name : names) Place(menu, name);
  }
  // What is registered is the action that holds the submenu. Hiding it hides the submenu with all
  // its entries, and placing it in another menu shows the same submenu there.
  QMenu* Submenu(QMenu* menu, const char* name, const QString& caption) {
    QMenu* sub = menu->addMenu(caption);
    sub->setObjectName(QString::fromLatin1(name) + "Menu");
    Register(sub->menuAction(), name, 0);
    return sub;
  }

 private:
  QAction* Register(QAction* action, const char* name, int tag) {
    action->setObjectName(QString::fromLatin1(name));
    if (tag != 0) action->setProperty("tag", tag);
    // Names are unique across all the menus together, not per menu: a second insert under the same
    // name would replace the first action in the hash and leave it out of reach of Item.
    assert(!menus_.items.contains(action->objectName()));
    menus_.items.insert(action->objectName(), action);
    return action;
  }

  MainMenus& menus_;
};

void BuildPopList(MenuBuilder& b, QMenu* m) {
  b.Add(m, "NNewSource", MenuText::tr("新建空白资料(&N)"));
  b.Add(m, "NNewFromClip", MenuText::tr("新建资料从剪贴板(&C)"));
  // TagOf returns 1 for this item and 0 for NNewFromClip above, which is how a shared handler can
  // tell them apart.
  b.Add(m, "NNewFromClipCapWrap", MenuText::tr("新建资料从剪贴板(自动取标题并换行)(&A)"), 1);
  b.Add(m, "NInsSource", MenuText::tr("新建资料从文本文件(&I)..."));
  b.Add(m, "NSaveToFile", MenuText::tr("将该资料另存为文本文件(&E)..."));
  b.Separator(m, "N3");
  b.Add(m, "NDelSource", MenuText::tr("【删除该资料】(&D)"));
  b.Separator(m, "N2");
  b.Add(m, "NCopyToClip", MenuText::tr("复制到剪贴板(&Y)"));
  b.Add(m, "NFromClip", MenuText::tr("粘贴自剪贴板(&P)"));
  b.Separator(m, "N5");
  b.Add(m, "NSetHead", MenuText::tr("首行作标题(&H)"));
  b.Add(m, "NBindSpaceLine", MenuText::tr("合并资料中的连续空白行(&M)"));
  b.Add(m, "NDelSpaceLine", MenuText::tr("删除资料中的所有空白行(&B)"));
  b.Add(m, "NTrimAllLines", MenuText::tr("删除每行首尾全部空格(&T)"));
  b.Add(m, "NDelSpace", MenuText::tr("删除全部空格(&S)"));
  // BuildRecordBar places this holder again, and ShowRecordItems hides it as a unit, so the four
  // conversions inside need no mention in either.
  QMenu* code = b.Submenu(m, "NCode", MenuText::tr("内码转换(&V)"));
  b.Add(code, "N7", MenuText::tr("简体转繁体(&T)"));
  b.Add(code, "N8", MenuText::tr("繁体转简体(&S)"));
  b.Add(code, "BIG51", MenuText::tr("国标转BIG5(&B)"));
  b.Add(code, "BIG52", MenuText::tr("BIG5转国标(&G)"));
  b.Separator(m, "N13");
  b.Add(m, "NUseMark", MenuText::tr("转到上次光标处(&L)"));
  b.Separator(m, "N4");
  QMenu* book = b.Submenu(m, "NBook", MenuText::tr("内嵌电子书"));
  // Hides the whole submenu through its holder; NIncludeBook is still registered and can be looked
  // up.
  book->menuAction()->setVisible(false);
  b.Add(book, "NIncludeBook", MenuText::tr("嵌入电子书..."));
  b.Separator(m, "N9");
  // Only made checkable here. ApplyRecordMenuRule sets the tick from the current record.
  b.Add(m, "NWrap", MenuText::tr("资料自动换行(&W)"))->setCheckable(true);
  b.Separator(m, "N1");
  QMenu* other = b.Submenu(m, "NOther", MenuText::tr("其它命令"));
  b.Add(other, "NReSetTray", MenuText::tr("重置托盘图标(&R)"));
}

// N14 has the caption and tag of a record menu command but is an action of its own, so a key or a
// visibility set on NNewFromClipCapWrap does not reach it. NMinimize, by contrast, is shared with
// the view menu.
void BuildPopTray(MenuBuilder& b, QMenu* m) {
  b.Add(m, "N14", MenuText::tr("新建资料从剪贴板(自动取标题并换行)"), 1);
  b.Add(m, "NAppend", MenuText::tr("从剪贴板追加到当前资料尾"))->setVisible(false);
  b.Add(m, "NTrayInsSource", MenuText::tr("新建资料从文本文件..."));
  b.Separator(m, "MenuItem18");
  b.Add(m, "NSave", MenuText::tr("保存当前对电子书的全部改动"));
  b.Separator(m, "N10");
  b.Add(m, "NExit", MenuText::tr("退出"));
  b.Separator(m, "N6");
  b.Add(m, "NMinimize", MenuText::tr("最小化窗口(&M)"));
  b.Add(m, "NRestore", MenuText::tr("恢复窗口"));
}

// BuildEditBar places every command of this menu again, in another order. An item added here shows
// in the menu bar only if it is named there too.
void BuildPopEdit(MenuBuilder& b, QMenu* m) {
  b.Add(m, "NSelAll", MenuText::tr("全选(&A)"));
  b.Separator(m, "N12");
  b.Add(m, "NCut", MenuText::tr("剪切(&T)"));
  b.Add(m, "NCopy", MenuText::tr("复制(&C)"));
  b.Add(m, "NPaste", MenuText::tr("粘贴(&P)"));
  b.Add(m, "NDel", MenuText::tr("删除(&D)"));
  b.Separator(m, "N17");
  b.Add(m, "NUndo", MenuText::tr("撤消(&U)"));
  b.Separator(m, "N11");
  b.Add(m, "NDelSpaceLineInSel", MenuText::tr("删除空白行(&S)"));
  b.Add(m, "NUpCase", MenuText::tr("大写(&H)"));
  b.Add(m, "NLowerCase", MenuText::tr("小写(&L)"));
  b.Add(m, "NSJTOF", MenuText::tr("繁体(&F)"));
  b.Add(m, "NSFTOJ", MenuText::tr("简体(&J)"));
  b.Separator(m, "N16");
  b.Add(m, "NShell", MenuText::tr("用资源管理器或IE打开(&O)"));
}

// The file menu is added directly instead of through BarMenu, so its action gets the name N19 but
// no entry in the table; BuildMenus adds that entry afterwards, finding the menu by the object
// name "N19Menu".
void BuildMainMenu(MenuBuilder& b, QMenuBar* bar) {
  QMenu* file = bar->addMenu(MenuText::tr("电子书(&F)"));
  file->setObjectName("N19Menu");
  file->menuAction()->setObjectName("N19");
  b.Add(file, "NOpenBook", MenuText::tr("打开电子书(&O)..."));
  // Built without entries. QMenu does not show the tooltips of its actions unless told to, hence
  // the switch.
  b.Submenu(file, "NRecentBooks", MenuText::tr("最近打开(&R)"))->setToolTipsVisible(true);
  b.Separator(file, "NOpenBookEnd");
  b.Add(file, "NSaveBook", MenuText::tr("保存当前电子书(&S)"));
  b.Add(file, "NDelBook", MenuText::tr("删除当前电子书(&D)"));
  b.Add(file, "NOpenBackup", MenuText::tr("打开备份(&B)…"));
  b.Add(file, "NMergeConflictCopies", MenuText::tr("合并冲突副本(&H)…"));
  b.Add(file, "NExportBook", MenuText::tr("导出全书(&K)…"));
  b.Add(file, "NExportPdf", MenuText::tr("导出PDF(&E)…"));
  b.Add(file, "NPrint", MenuText::tr("打印(&I)…"));
  // Only while a backup is viewed.
  b.Add(file, "NRestoreBackup", MenuText::tr("恢复此版本(&V)…"))->setVisible(false);
  b.Add(file, "NCloseBackup", MenuText::tr("关闭备份(&C)"))->setVisible(false);
  b.Separator(file, "N28");
  b.Add(file, "NNewStrong", MenuText::tr("新建电子书使用强加密(&N)"));
  b.Add(file, "NUpgradeBook", MenuText::tr("升级为强加密(&G)..."));
  b.Add(file, "NChangePassword", MenuText::tr("修改密码(&P)..."));
  b.Add(file, "NLockNow", MenuText::tr("立即锁定(&L)"));
  b.Add(file, "NLockIdle", MenuText::tr("自动锁定时间(&T)..."));
  b.Add(file, "NLockOnMinimize", MenuText::tr("最小化时锁定(&M)"));
  b.Separator(file, "N27");
  b.Add(file, "NQuit", MenuText::tr("退出(&X)"));
}

// The menu bar beyond 电子书 gathers the commands of the other menus, the buttons and the keys,
// so that each can be found and its key read.
void BuildEditBar(MenuBuilder& b, QMenuBar* bar) {
  QMenu* m = b.BarMenu(bar, "NEditBar", MenuText::tr("编辑(&E)"));
  b.Place(m, "NUndo");
  b.Add(m, "NUndoDelSource", MenuText::tr("撤销删除资料(&R)"));
  // Separators made directly on the menu, here and in the bar menus below, have no name and stay
  // out of the table.
  m->addSeparator();
  b.Place(m, {"NCut", "NCopy", "NPaste", "NDel", "NSelAll"});
  m->addSeparator();
  b.Place(m, {"NDelSpaceLineInSel", "NUpCase", "NLowerCase", "NSJTOF", "NSFTOJ"});
  m->addSeparator();
  b.Place(m, "NShell");
}

// The placed items are the record menu's own actions, so those that ShowRecordItems hides
// disappear from the menu bar at the same time. NMoveUp and NMoveDown are created here and are not
// among them.
void BuildRecordBar(MenuBuilder& b, QMenuBar* bar) {
  QMenu* m = b.BarMenu(bar, "NRecordBar", MenuText::tr("资料(&R)"));
  b.Place(m, {"NNewSource", "NNewFromClip", "NNewFromClipCapWrap", "NInsSource", "NSaveToFile"});
  m->addSeparator();
  b.Place(m, "NDelSource");
  b.Add(m, "NMoveUp", MenuText::tr("上移(&U)"));
  b.Add(m, "NMoveDown", MenuText::tr("下移(&O)"));
  m->addSeparator();
  b.Place(m, {"NCopyToClip", "NFromClip"});
  m->addSeparator();
  b.Place(m,
          {"NSetHead", "NBindSpaceLine", "NDelSpaceLine", "NTrimAllLines", "NDelSpace", "NCode"});
  m->addSeparator();
  b.Place(m, {"NUseMark", "NWrap"});
}

// Creates all its commands itself, so it does not depend on the popups. Each gets its key in
// SetWindowKeys, which must therefore run later.
void BuildFindBar(MenuBuilder& b, QMenuBar* bar) {
  QMenu* m = b.BarMenu(bar, "NFindBar", MenuText::tr("查找(&S)"));
  b.Add(m, "NFind", MenuText::tr("查找(&F)..."));
  b.Add(m, "NReplace", MenuText::tr("替换(&R)..."));
  b.Add(m, "NFindNext", MenuText::tr("查找下一个(&N)"));
  b.Add(m, "NFindPrevious", MenuText::tr("查找上一个(&P)"));
  m->addSeparator();
  b.Add(m, "NFindInBook", MenuText::tr("全书搜索(&B)"));
  b.Add(m, "NFilterTitles", MenuText::tr("筛选标题(&T)"));
}

void BuildViewBar(MenuBuilder& b, QMenuBar* bar) {
  QMenu* m = b.BarMenu(bar, "NViewBar", MenuText::tr("视图(&V)"));
  // This item and NTabInsertsTab carry a tick; the show/hide commands between them are plain
  // actions that hold no state.
  b.Add(m, "NStayOnTop", MenuText::tr("总在最前(&T)"))->setCheckable(true);
  m->addSeparator();
  b.Add(m, "NFontSize", MenuText::tr("切换字号(&Z)"));
  b.Add(m, "NFontBold", MenuText::tr("切换粗细(&B)"));
  m->addSeparator();
  b.Add(m, "NShowList", MenuText::tr("显示/隐藏左栏(&L)"));
  b.Add(m, "NListOnly", MenuText::tr("只显示列表/恢复宽度(&O)"));
  b.Add(m, "NShowPassword", MenuText::tr("显示/隐藏密码栏(&P)"));
  b.Add(m, "NShowTitleRow", MenuText::tr("显示/隐藏标题栏(&I)"));
  b.Add(m, "NHideHash", MenuText::tr("隐藏指纹行(&H)"));
  b.Add(m, "NTabInsertsTab", MenuText::tr("Tab 键输入制表符(&E)"))->setCheckable(true);
  m->addSeparator();
  // Taken from two different popups, the tray menu and the record menu, so both must exist by now.
  b.Place(m, {"NMinimize", "NReSetTray"});
}

void BuildHelpBar(MenuBuilder& b, QMenuBar* bar) {
  QMenu* m = b.BarMenu(bar, "NHelpBar", MenuText::tr("帮助(&H)"));
  b.Add(m, "NUserGuide", MenuText::tr("用户指南(&G)"));
  b.Add(m, "NAbout", MenuText::tr("开发商(&A)..."));
}

// Keys the window acts on wherever the focus is.
void SetWindowKeys(const MainMenus& menus) {
  const std::pair<const char*, QKeySequence> keys[] = {
      {"NOpenBook", QKeySequence(Qt::CTRL | Qt::Key_O)},
      {"NSaveBook", QKeySequence::Save},
      // Not Ctrl+Shift+Z, which the editor takes for its own redo.
      {"NUndoDelSource", QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_Z)},
      {"NPrint", QKeySequence::Print},
      {"NLockNow", QKeySequence(Qt::CTRL | Qt::Key_L)},
      {"NQuit", QKeySequence(Qt::CTRL | Qt::Key_Q)},
      {"NNewSource", QKeySequence(Qt::CTRL | Qt::Key_N)},
      {"NCopyToClip", QKeySequence(Qt::Key_F8)},
      {"NMoveUp", QKeySequence(Qt::ALT | Qt::Key_Up)},
      {"NMoveDown", QKeySequence(Qt::ALT | Qt::Key_Down)},
      {"NFind", QKeySequence::Find},
      {"NReplace", QKeySequence(Qt::CTRL | Qt::Key_H)},
      {"NFindNext", QKeySequence(Qt::Key_F3)},
      {"NFindPrevious", QKeySequence(Qt::SHIFT | Qt::Key_F3)},
      {"NFindInBook", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F)},
      {"NFilterTitles", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_L)},
      {"NUserGuide", QKeySequence(Qt::Key_F1)},
  };
  // No context is set, so Qt's default applies and the key works throughout the window. Of the
  // items listed, NCopyToClip is the one ShowRecordItems can hide, and F8 does nothing while it is
  // hidden.
  for (const auto& [name, key] : keys) menus.Item(QString::fromLatin1(name))->setShortcut(key);
}

// Keys that the text boxes and the record list handle themselves (with any modifier, in the
// list's case). The menus only show them: a widget-bound shortcut on an action that lives only
// in menus never fires, so the key still reaches the box or the list as before.
void ShowWidgetKeys(const MainMenus& menus) {
  // No name may stand both here and in SetWindowKeys: this function runs second, and its
  // setShortcut would replace the window key.
  const std::pair<const char*, QKeySequence> keys[] = {
      {"NUndo", QKeySequence::Undo},
      {"NCut", QKeySequence::Cut},
      {"NCopy", QKeySequence::Copy},
      {"NPaste", QKeySequence::Paste},
      {"NDel", QKeySequence(Qt::Key_Delete)},
      {"NSelAll", QKeySequence::SelectAll},
      {"NDelSource", QKeySequence(Qt::Key_Delete)},
      {"NNewFromClipCapWrap", QKeySequence(Qt::Key_Insert)},
      {"NBindSpaceLine", QKeySequence(Qt::Key_Space)},
      {"NWrap", QKeySequence(Qt::Key_Return)},
  };
  for (const auto& [name, key] : keys) {
    QAction* action = menus.Item(QString::fromLatin1(name));
    action->setShortcut(key);
    // Delete is listed for both NDel and NDelSource. With the default window-wide context Qt would
    // find the key ambiguous and trigger neither; bound to a widget, both can show it.
    action->setShortcutContext(Qt::WidgetShortcut);
  }
}

}  // namespace

// For names that must exist; a misspelt one, or one in the wrong case, stops at the assertion. The
// action returned can be changed even through a const MainMenus, which is how the functions below
// set ticks and visibility.
QAction* MainMenus::Item(const QString& name) const {
  QAction* action = items.value(name);
  assert(action != nullptr);
  return action;
}

// The window owns the menus and the bar. The MainMenus returned holds plain pointers to them, so
// copies refer to the same actions and none may be used after the window is gone.
MainMenus BuildMenus(QMainWindow& window) {
  MainMenus menus;
  MenuBuilder builder(menus);
  menus.pop_list = new QMenu(&window);
  menus.pop_list->setObjectName("PopList");
  BuildPopList(builder, menus.pop_list);
  menus.pop_tray = new QMenu(&window);
  menus.pop_tray->setObjectName("PopTray");
  BuildPopTray(builder, menus.pop_tray);
  menus.pop_edit = new QMenu(&window);
  menus.pop_edit->setObjectName("PopEdit");
  BuildPopEdit(builder, menus.pop_edit);
  // QMainWindow creates an empty bar on the first call, so none has to be set up beforehand.
  menus.main_menu = window.menuBar();
  menus.main_menu->setObjectName("MainMenu");
  BuildMainMenu(builder, menus.main_menu);
  // Completes the table by hand for the one bar menu made without the builder. It has to follow
  // BuildMainMenu, which gives the menu the name searched for.
  menus.items.insert("N19", menus.main_menu->findChild<QMenu*>("N19Menu")->menuAction());
  BuildEditBar(builder, menus.main_menu);
  BuildRecordBar(builder, menus.main_menu);
  BuildFindBar(builder, menus.main_menu);
  BuildViewBar(builder, menus.main_menu);
  BuildHelpBar(builder, menus.main_menu);
  // After the last bar menu, because the keys reach into all of them, down to NUserGuide in the
  // help menu.
  SetWindowKeys(menus);
  ShowWidgetKeys(menus);
  return menus;
}

void ApplyRecordMenuRule(const MainMenus& menus, bool wrap_on, bool record_selected) {
  // setChecked emits toggled but not triggered, so refreshing the tick does not run a handler
  // connected to triggered.
  menus.Item("NWrap")->setChecked(wrap_on);
  ShowRecordItems(menus, record_selected);
}

void ShowRecordItems(const MainMenus& menus, bool shown) {
  // Items not named here keep whatever visibility they have. NCode stands for its whole submenu.
  for (const char* name : {"NSaveToFile", "NCopyToClip", "NFromClip", "NCode", "NBindSpaceLine",
                           "NDelSpaceLine", "NDelSource", "NUseMark", "NWrap"}) {
    menus.Item(QString::fromLatin1(name))->setVisible(shown);
  }
}

QString PlainCaption(const QString& caption) {
  // Matches an ampersand and exactly one character in round brackets, so text after the key
  // survives: "打开电子书(&O)..." becomes "打开电子书...". Being static, the pattern is built once.
  static const QRegularExpression key_in_brackets(QStringLiteral("\\(&[^&]\\)"));
  // The bracketed key must go first. If the ampersands went first, "(&T)" would turn into "(T)",
  // which the pattern no longer matches, and the brackets would stay in the caption.
  return QString(caption).remove(key_in_brackets).remove(QLatin1Char('&'));
}

int TagOf(const QObject* sender) {
  // Two cases give 0: no sender at all, and a sender without the property, whose invalid QVariant
  // converts to 0.
  return sender == nullptr ? 0 : sender->property("tag").toInt();
}

}  // namespace vev::app
