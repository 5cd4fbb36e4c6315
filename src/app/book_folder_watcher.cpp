/*
 * Turns a burst of directory notifications into one Changed signal by way of a single-shot timer.
 * Watch replaces the watched path, so at most one is held.
 */
#include "app/book_folder_watcher.h"

#include <QDir>

namespace vev::app {
namespace {

// Long enough to gather a save's steps, short enough to read as at once.
constexpr int kSettleMs = 200;

}  // namespace

BookFolderWatcher::BookFolderWatcher(QObject* parent) : QObject(parent) {
  settle_.setSingleShot(true);
  settle_.setInterval(kSettleMs);
  // Starting a running timer restarts it: events at 0 and 150 ms give one Changed at about 350 ms.
  connect(&watcher_, &QFileSystemWatcher::directoryChanged, &settle_, qOverload<>(&QTimer::start));
  connect(&settle_, &QTimer::timeout, this, &BookFolderWatcher::Changed);
}

void BookFolderWatcher::Watch(const QString& folder) {
  const QString cleaned = folder.isEmpty() ? QString() : QDir::cleanPath(folder);
  if (cleaned == Folder()) return;
  if (!watcher_.directories().isEmpty()) watcher_.removePaths(watcher_.directories());
  if (!cleaned.isEmpty()) watcher_.addPath(cleaned);
}

QString BookFolderWatcher::Folder() const {
  // Asking the watcher keeps no second copy of the path that could disagree with it.
  const QStringList watched = watcher_.directories();
  return watched.isEmpty() ? QString() : watched.first();
}

}  // namespace vev::app
