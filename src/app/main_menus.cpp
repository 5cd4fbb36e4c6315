#include "app/main_menus.h"

#include <QActionGroup>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <cassert>

namespace vev::app {
namespace {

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
  b.Add(m, "NNewSource", QStringLiteral("新建空白资料"));
  b.Add(m, "NNewFromClip", QStringLiteral("新建资料从剪贴板"));
  b.Add(m, "NNewFromClipCapWrap", QStringLiteral("新建资料从剪贴板(自动取标题并换行)"), 1);
  b.Add(m, "NInsSource", QStringLiteral("新建资料从文本文件..."));
  b.Add(m, "NSaveToFile", QStringLiteral("将该资料另存为文本文件..."));
  b.Separator(m, "N3");
  b.Add(m, "NDelSource", QStringLiteral("【删除该资料】"));
  b.Separator(m, "N2");
  b.Add(m, "NCopyToClip", QStringLiteral("复制到剪贴板"));
  b.Add(m, "NFromClip", QStringLiteral("粘贴自剪贴板"));
  b.Separator(m, "N5");
  b.Add(m, "NSetHead", QStringLiteral("首行作标题"));
  b.Add(m, "NBindSpaceLine", QStringLiteral("合并资料中的连续空白行"));
  b.Add(m, "NDelSpaceLine", QStringLiteral("删除资料中的所有空白行"));
  b.Add(m, "NTrimAllLines", QStringLiteral("删除每行首尾全部空格"));
  b.Add(m, "NDelSpace", QStringLiteral("删除全部空格"));
  QMenu* code = b.Submenu(m, "NCode", QStringLiteral("内码转换"));
  b.Add(code, "N7", QStringLiteral("简体转繁体"));
  b.Add(code, "N8", QStringLiteral("繁体转简体"));
  b.Add(code, "BIG51", QStringLiteral("国标转BIG5"));
  b.Add(code, "BIG52", QStringLiteral("BIG5转国标"));
  b.Separator(m, "N13");
  b.Add(m, "NUseMark", QStringLiteral("转到上次光标处"));
  b.Separator(m, "N4");
  QMenu* book = b.Submenu(m, "NBook", QStringLiteral("内嵌电子书"));
  book->menuAction()->setVisible(false);
  b.Add(book, "NIncludeBook", QStringLiteral("嵌入电子书..."));
  b.Add(book, "NBookUnWrap", QStringLiteral("展开电子书"));
  b.Add(book, "NGotoUpLayer", QStringLiteral("返回上层电子书"));
  b.Add(book, "NUpdateToUpBook", QStringLiteral("当前电子书内容更新到上级电子书里"));
  b.Separator(m, "N9");
  b.Add(m, "NWrap", QStringLiteral("资料自动换行"))->setCheckable(true);
  b.Separator(m, "N1");
  QMenu* other = b.Submenu(m, "NOther", QStringLiteral("其它命令"));
  b.Add(other, "NReSetTray", QStringLiteral("重置托盘图标"));
}

void BuildPopTray(MenuBuilder& b, QMenu* m) {
  b.Add(m, "N14", QStringLiteral("新建资料从剪贴板(自动取标题并换行)"), 1);
  b.Add(m, "NAppend", QStringLiteral("从剪贴板追加到当前资料尾"))->setVisible(false);
  b.Add(m, "NTrayInsSource", QStringLiteral("新建资料从文本文件..."));
  b.Separator(m, "MenuItem18");
  b.Add(m, "NSave", QStringLiteral("保存当前对电子书的全部改动"));
  b.Separator(m, "N10");
  b.Add(m, "NExit", QStringLiteral("退出"));
  b.Separator(m, "N6");
  b.Add(m, "NMinimize", QStringLiteral("最小化窗口"));
  b.Add(m, "NRestore", QStringLiteral("恢复窗口"));
}

void BuildPopEdit(MenuBuilder& b, QMenu* m) {
  b.Add(m, "NSelAll", QStringLiteral("全选(&A)"));
  b.Separator(m, "N12");
  b.Add(m, "NCut", QStringLiteral("剪切(&T)"));
  b.Add(m, "NCopy", QStringLiteral("复制(&C)"));
  b.Add(m, "NPaste", QStringLiteral("粘贴(&P)"));
  b.Add(m, "NDel", QStringLiteral("删除(&D)"));
  b.Separator(m, "N17");
  b.Add(m, "NUndo", QStringLiteral("撤消(&U)"));
  b.Separator(m, "N11");
  b.Add(m, "NDelSpaceLineInSel", QStringLiteral("删除空白行(&S)"));
  b.Add(m, "NUpCase", QStringLiteral("大写(&H)"));
  b.Add(m, "NLowerCase", QStringLiteral("小写(&L)"));
  b.Add(m, "NSJTOF", QStringLiteral("繁体(&F)"));
  b.Add(m, "NSFTOJ", QStringLiteral("简体(&J)"));
  b.Separator(m, "N16");
  b.Add(m, "NShell", QStringLiteral("用资源管理器或IE打开"));
}

void BuildMainMenu(MenuBuilder& b, QMenuBar* bar) {
  QMenu* file = bar->addMenu(QStringLiteral("电子书(&F)"));
  file->setObjectName("N19Menu");
  file->menuAction()->setObjectName("N19");
  b.Add(file, "NNewBook", QStringLiteral("新建电子书文件..."))->setVisible(false);
  b.Add(file, "NSaveBook", QStringLiteral("保存当前电子书"));
  b.Add(file, "NDelBook", QStringLiteral("删除当前电子书"));
  b.Separator(file, "N27");
  b.Add(file, "NQuit", QStringLiteral("退出"));

  QMenu* options = bar->addMenu(QStringLiteral("选项(&O)"));
  options->setObjectName("N20Menu");
  options->menuAction()->setObjectName("N20");
  options->menuAction()->setVisible(false);
  QMenu* drag = b.Submenu(options, "N18", QStringLiteral("文件拖拽添加"));
  auto* group = new QActionGroup(drag);
  QAction* txt = b.Add(drag, "NDragTXT", QStringLiteral("文本文件"));
  QAction* vev = b.Add(drag, "NDragVEV", QStringLiteral("电子书文件"));
  for (QAction* item : {txt, vev}) {
    item->setCheckable(true);
    group->addAction(item);
  }
  txt->setChecked(true);
  vev->setEnabled(false);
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
  menus.items.insert("N20", menus.main_menu->findChild<QMenu*>("N20Menu")->menuAction());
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
