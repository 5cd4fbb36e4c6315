#include "app/main_menus.h"

#include <QCoreApplication>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <cassert>

namespace vev::app {
namespace {

struct MenuText {
  Q_DECLARE_TR_FUNCTIONS(MainMenus)
};

class MenuBuilder {
 public:
  explicit MenuBuilder(MainMenus& menus) : menus_(menus) {}

  QAction* Add(QMenu* menu, const char* name, const QString& caption, int tag = 0) {
    QAction* action = menu->addAction(caption);
    return Register(action, name, tag);
  }
  QAction* Separator(QMenu* menu, const char* name) {
    return Register(menu->addSeparator(), name, 0);
  }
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
    assert(!menus_.items.contains(action->objectName()));
    menus_.items.insert(action->objectName(), action);
    return action;
  }

  MainMenus& menus_;
};

void BuildPopList(MenuBuilder& b, QMenu* m) {
  b.Add(m, "NNewSource", MenuText::tr("新建空白资料"));
  b.Add(m, "NNewFromClip", MenuText::tr("新建资料从剪贴板"));
  b.Add(m, "NNewFromClipCapWrap", MenuText::tr("新建资料从剪贴板(自动取标题并换行)"), 1);
  b.Add(m, "NInsSource", MenuText::tr("新建资料从文本文件..."));
  b.Add(m, "NSaveToFile", MenuText::tr("将该资料另存为文本文件..."));
  b.Separator(m, "N3");
  b.Add(m, "NDelSource", MenuText::tr("【删除该资料】"));
  b.Separator(m, "N2");
  b.Add(m, "NCopyToClip", MenuText::tr("复制到剪贴板"));
  b.Add(m, "NFromClip", MenuText::tr("粘贴自剪贴板"));
  b.Separator(m, "N5");
  b.Add(m, "NSetHead", MenuText::tr("首行作标题"));
  b.Add(m, "NBindSpaceLine", MenuText::tr("合并资料中的连续空白行"));
  b.Add(m, "NDelSpaceLine", MenuText::tr("删除资料中的所有空白行"));
  b.Add(m, "NTrimAllLines", MenuText::tr("删除每行首尾全部空格"));
  b.Add(m, "NDelSpace", MenuText::tr("删除全部空格"));
  QMenu* code = b.Submenu(m, "NCode", MenuText::tr("内码转换"));
  b.Add(code, "N7", MenuText::tr("简体转繁体"));
  b.Add(code, "N8", MenuText::tr("繁体转简体"));
  b.Add(code, "BIG51", MenuText::tr("国标转BIG5"));
  b.Add(code, "BIG52", MenuText::tr("BIG5转国标"));
  b.Separator(m, "N13");
  b.Add(m, "NUseMark", MenuText::tr("转到上次光标处"));
  b.Separator(m, "N4");
  QMenu* book = b.Submenu(m, "NBook", MenuText::tr("内嵌电子书"));
  book->menuAction()->setVisible(false);
  b.Add(book, "NIncludeBook", MenuText::tr("嵌入电子书..."));
  b.Separator(m, "N9");
  b.Add(m, "NWrap", MenuText::tr("资料自动换行"))->setCheckable(true);
  b.Separator(m, "N1");
  QMenu* other = b.Submenu(m, "NOther", MenuText::tr("其它命令"));
  b.Add(other, "NReSetTray", MenuText::tr("重置托盘图标"));
}

void BuildPopTray(MenuBuilder& b, QMenu* m) {
  b.Add(m, "N14", MenuText::tr("新建资料从剪贴板(自动取标题并换行)"), 1);
  b.Add(m, "NAppend", MenuText::tr("从剪贴板追加到当前资料尾"))->setVisible(false);
  b.Add(m, "NTrayInsSource", MenuText::tr("新建资料从文本文件..."));
  b.Separator(m, "MenuItem18");
  b.Add(m, "NSave", MenuText::tr("保存当前对电子书的全部改动"));
  b.Separator(m, "N10");
  b.Add(m, "NExit", MenuText::tr("退出"));
  b.Separator(m, "N6");
  b.Add(m, "NMinimize", MenuText::tr("最小化窗口"));
  b.Add(m, "NRestore", MenuText::tr("恢复窗口"));
}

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
  b.Add(m, "NShell", MenuText::tr("用资源管理器或IE打开"));
}

void BuildMainMenu(MenuBuilder& b, QMenuBar* bar) {
  QMenu* file = bar->addMenu(MenuText::tr("电子书(&F)"));
  file->setObjectName("N19Menu");
  file->menuAction()->setObjectName("N19");
  b.Add(file, "NOpenBook", MenuText::tr("打开电子书..."));
  b.Submenu(file, "NRecentBooks", MenuText::tr("最近打开"))->setToolTipsVisible(true);
  b.Separator(file, "NOpenBookEnd");
  b.Add(file, "NSaveBook", MenuText::tr("保存当前电子书"));
  b.Add(file, "NDelBook", MenuText::tr("删除当前电子书"));
  b.Add(file, "NOpenBackup", MenuText::tr("打开备份…"));
  // Only while a backup is viewed.
  b.Add(file, "NRestoreBackup", MenuText::tr("恢复此版本…"))->setVisible(false);
  b.Add(file, "NCloseBackup", MenuText::tr("关闭备份"))->setVisible(false);
  b.Separator(file, "N28");
  b.Add(file, "NNewStrong", MenuText::tr("新建电子书使用强加密"));
  b.Add(file, "NUpgradeBook", MenuText::tr("升级为强加密..."));
  b.Add(file, "NChangePassword", MenuText::tr("修改密码..."));
  b.Add(file, "NLockNow", MenuText::tr("立即锁定"));
  b.Add(file, "NLockIdle", MenuText::tr("自动锁定时间..."));
  b.Add(file, "NLockOnMinimize", MenuText::tr("最小化时锁定"));
  b.Separator(file, "N27");
  b.Add(file, "NQuit", MenuText::tr("退出"));
}

}  // namespace

QAction* MainMenus::Item(const QString& name) const {
  QAction* action = items.value(name);
  assert(action != nullptr);
  return action;
}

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
  menus.main_menu = window.menuBar();
  menus.main_menu->setObjectName("MainMenu");
  BuildMainMenu(builder, menus.main_menu);
  menus.items.insert("N19", menus.main_menu->findChild<QMenu*>("N19Menu")->menuAction());
  return menus;
}

void ApplyRecordMenuRule(const MainMenus& menus, bool wrap_on, bool record_selected) {
  menus.Item("NWrap")->setChecked(wrap_on);
  for (const char* name : {"NSaveToFile", "NCopyToClip", "NFromClip", "NCode", "NBindSpaceLine",
                           "NDelSpaceLine", "NDelSource", "NUseMark", "NWrap"}) {
    menus.Item(QString::fromLatin1(name))->setVisible(record_selected);
  }
}

int TagOf(const QObject* sender) {
  return sender == nullptr ? 0 : sender->property("tag").toInt();
}

}  // namespace vev::app
