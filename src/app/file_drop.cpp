#include "app/file_drop.h"

#include <QFileInfo>
#include <QMimeData>
#include <QUrl>

#include "app/text_commands.h"

namespace vev::app {

QStringList DroppedPaths(const QMimeData& data) {
  QStringList paths;
  for (const QUrl& url : data.urls()) {
    if (url.isLocalFile()) paths << ShellTarget(url.toLocalFile());
  }
  return paths;
}

QStringList ImportableFiles(const QStringList& paths) {
  QStringList files;
  for (const QString& path : paths) {
    const QFileInfo info(path);
    if (info.isFile() && info.isReadable()) files << path;
  }
  return files;
}

}  // namespace vev::app
