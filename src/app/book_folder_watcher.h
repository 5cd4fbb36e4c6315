#pragma once

#include <QFileSystemWatcher>
#include <QObject>
#include <QString>
#include <QTimer>

namespace vev::app {

// Tells when files are made, removed or renamed in one folder (the book folder), once a burst of
// such changes has settled: a save writes a temporary file and renames it over the book, and the
// folder is read again once for both.
class BookFolderWatcher : public QObject {
  Q_OBJECT

 public:
  explicit BookFolderWatcher(QObject* parent = nullptr);

  // Watches folder from now on instead of the one before; nothing for an empty folder.
  void Watch(const QString& folder);
  QString Folder() const;

 signals:
  void Changed();

 private:
  QFileSystemWatcher watcher_;
  QTimer settle_;
};

}  // namespace vev::app
