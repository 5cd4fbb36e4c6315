/*
 * Collects the local files among a drop's URLs, skipping the others, and passes each path through
 * ShellTarget.
 */
#include "app/file_drop.h"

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

}  // namespace vev::app
