// 电子书 → 打开电子书… and 最近打开: books opened from anywhere, the list of recent ones, and
// the book list kept up with its folder.
#include <QAction>
#include <QFileInfo>
#include <QMenu>

#include "app/book_folder_watcher.h"
#include "app/form_main.h"
#include "app/settings.h"
#include "app/window_port_impl.h"
#include "app/window_settings.h"

namespace vev::app {

void FormMain::BindOpenBook() {
  QAction* open = menus_.Item("NOpenBook");
  connect(open, &QAction::triggered, this, [this] {
    if (!MayDropChanges()) return;
    session_->books.OpenBook();
    OfferCostlyKey();
    NoteOpenBook();
  });
  QMenu* recent = menus_.Item("NRecentBooks")->menu();
  connect(recent, &QMenu::aboutToShow, this, &FormMain::FillRecentBooks);

  folder_watcher_ = new BookFolderWatcher(this);
  connect(folder_watcher_, &BookFolderWatcher::Changed, this, &FormMain::RelistBooks);
  port_->book_list_shown = [this] {
    folder_watcher_->Watch(PathFromNative(session_->shelf.Folder()));
  };
}

// Books another program added, removed or renamed show in the list without a question: the open
// book stays open, unsaved changes and all, and stays chosen while its file is there (again).
void FormMain::RelistBooks() {
  engine::BookShelf& shelf = session_->shelf;
  const std::string keep = shelf.ChosenRow() >= 0 ? shelf.ChosenPath() : session_->books.BookPath();
  if (shelf.Relist(keep)) port_->ShowBookList(shelf.Names(), shelf.ChosenRow());
}

void FormMain::OpenBookFile(const QString& path) {
  if (!MayDropChanges()) return;
  if (session_->books.OpenBookFile(NativePath(path)) == engine::Result::kReadFailed) {
    // A book that has gone away leaves the list too.
    QStringList books = RecentBooks(AppSettings());
    books.removeAll(path);
    AppSettings().Set(kRecentBooksKey, books);
    return;
  }
  OfferCostlyKey();
  NoteOpenBook();
}

void FormMain::NoteOpenBook() {
  const QFileInfo book(PathFromNative(session_->books.BookPath()));
  if (session_->books.BookPath().empty() || !book.isFile()) return;
  NoteRecentBook(AppSettings(), book.absoluteFilePath());
}

void FormMain::FillRecentBooks() {
  QMenu* menu = menus_.Item("NRecentBooks")->menu();
  menu->clear();
  for (const QString& book : RecentBooks(AppSettings())) {
    QAction* item = menu->addAction(QFileInfo(book).completeBaseName());
    item->setToolTip(book);
    item->setData(book);
    connect(item, &QAction::triggered, this, [this, book] { OpenBookFile(book); });
  }
  if (menu->isEmpty()) menu->addAction(tr("(无)"))->setEnabled(false);
}

}  // namespace vev::app
