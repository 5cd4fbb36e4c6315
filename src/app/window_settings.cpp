/*
 * Stores the window's layout, view options, last book and recent books in the settings and brings
 * them back at the next start. SaveSettings reads the view state off the widgets and menu items,
 * while RestoreViewSettings reaches a saved state partly by running the same toggles as the
 * buttons. RestoreLastRecord needs the book to be open and ready first.
 */
#include "app/window_settings.h"

#include <QAction>
#include <QFileInfo>
#include <QSplitter>

#include "app/font_setup.h"
#include "app/form_main.h"
#include "app/main_widgets.h"
#include "app/settings.h"

namespace vev::app {
namespace {

// A record number far beyond any book; the engine checks the real count.
constexpr int kMaxRecord = 1 << 30;

bool SmallFont(const MainControls& c) {
  return PointsFromPixelHeight(c.memo_source->font().pixelSize()) == 9;
}

}  // namespace

QStringList RecentBooks(const Settings& settings) {
  QStringList books;
  for (const QString& book : settings.TextList(QString::fromLatin1(kRecentBooksKey))) {
    if (!book.isEmpty() && !books.contains(book)) books << book;
    if (books.size() == kRecentBookCount) break;
  }
  return books;
}

void NoteRecentBook(Settings& settings, const QString& path) {
  QStringList books = RecentBooks(settings);
  // Removing before prepending moves a known book up: A, B, C with C noted becomes C, A, B.
  books.removeAll(path);
  books.prepend(path);
  while (books.size() > kRecentBookCount) books.removeLast();
  settings.Set(QString::fromLatin1(kRecentBooksKey), books);
}

void FormMain::RestoreViewSettings() {
  const Settings& s = AppSettings();
  // A geometry from another screen or a damaged one is refused; the window stays centred.
  (void)restoreGeometry(s.Bytes(kGeometryKey));
  (void)restoreState(s.Bytes(kWindowStateKey));
  (void)c_.split_v->restoreState(s.Bytes(kSplitterKey));
  // ExtendMemoSource toggles, so this relies on the list column still being shown. The font clicks
  // below toggle too and run when the saved and present states differ.
  if (!s.Bool(kListColumnKey, true)) ExtendMemoSource();
  menus_.Item("NStayOnTop")->setChecked(s.Bool(kStayOnTopKey, true));
  menus_.Item("NTabInsertsTab")->setChecked(s.Bool(kTabInsertsTabKey, false));
  if (s.Bool(kSmallFontKey, false) != SmallFont(c_)) BtnFontSizeClick();
  if (s.Bool(kBoldFontKey, false) != c_.memo_source->font().bold()) BtnBoldClick();
}

void FormMain::RestoreLastRecord() {
  const Settings& s = AppSettings();
  if (session_->books.BookPath().empty() || !session_->book.Ready()) return;
  const QString open_book =
      QFileInfo(PathFromNative(session_->books.BookPath())).absoluteFilePath();
  if (open_book != s.Text(kLastBookKey)) return;
  const int record = s.Int(kLastRecordKey, 0, 0, kMaxRecord);
  // Record 0 is not clicked: with 5 records, 1 to 4 are accepted.
  if (record > 0 && static_cast<std::size_t>(record) < session_->book.RecordCount()) {
    session_->records.ListCapClick(record);
  }
}

void FormMain::SaveSettings() {
  Settings& s = AppSettings();
  s.Set(kGeometryKey, saveGeometry());
  s.Set(kWindowStateKey, saveState());
  s.Set(kSplitterKey, c_.split_v->saveState());
  // isHidden tells an explicit hide, whereas isVisible would also be false when the window itself
  // is not shown.
  s.Set(kListColumnKey, !c_.panel_list->isHidden());
  s.Set(kStayOnTopKey, menus_.Item("NStayOnTop")->isChecked());
  s.Set(kTabInsertsTabKey, menus_.Item("NTabInsertsTab")->isChecked());
  s.Set(kSmallFontKey, SmallFont(c_));
  s.Set(kBoldFontKey, c_.memo_source->font().bold());
  // A book with no file on disk leaves the last book and the recent list as they were.
  if (!session_->books.BookPath().empty() &&
      QFileInfo(PathFromNative(session_->books.BookPath())).isFile()) {
    const QString book = QFileInfo(PathFromNative(session_->books.BookPath())).absoluteFilePath();
    s.Set(kLastBookKey, book);
    s.Set(kLastRecordKey, std::max(session_->records.CurIndex(), 0));
    NoteRecentBook(s, book);
  }
  s.Sync();
}

}  // namespace vev::app
