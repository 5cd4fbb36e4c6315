#pragma once

#include <QString>
#include <QStringList>

namespace vev::app {

class Settings;

// Keys of what the window remembers between starts.
inline constexpr char kGeometryKey[] = "window/geometry";
inline constexpr char kWindowStateKey[] = "window/state";
inline constexpr char kSplitterKey[] = "window/splitter";
inline constexpr char kListColumnKey[] = "window/list_column";
inline constexpr char kStayOnTopKey[] = "window/stay_on_top";
inline constexpr char kSmallFontKey[] = "font/small";
inline constexpr char kBoldFontKey[] = "font/bold";
inline constexpr char kTabInsertsTabKey[] = "editor/tab_inserts_tab";
inline constexpr char kLastBookKey[] = "book/last";
inline constexpr char kLastRecordKey[] = "book/record";
inline constexpr char kRecentBooksKey[] = "book/recent";

// How many books 最近打开 lists.
inline constexpr int kRecentBookCount = 8;

// The recently opened books, newest first, without duplicates, at most kRecentBookCount.
[[nodiscard]] QStringList RecentBooks(const Settings& settings);
// Puts path (an absolute path) first in the recent books.
void NoteRecentBook(Settings& settings, const QString& path);

}  // namespace vev::app
