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

int ImportDroppedFiles(const QStringList& paths,
                       const std::function<bool(const QString&)>& import) {
  int imported = 0;
  for (const QString& path : paths) {
    const QFileInfo info(path);
    // Folders, missing paths and anything but a regular file (a pipe or a device would never
    // end) are skipped without a word.
    if (!info.isFile() || !info.isReadable()) continue;
    if (!import(path)) break;
    ++imported;
  }
  return imported;
}

}  // namespace vev::app
