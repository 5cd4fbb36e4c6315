#pragma once

#include <QString>
#include <QStringList>

class QMimeData;

namespace vev::app {

// The local paths of a drop in the order given, each trimmed of characters 0 to 32 at both ends.
QStringList DroppedPaths(const QMimeData& data);

// The dropped paths that are readable regular files, in order: folders, missing paths and
// anything else (a pipe or a device would never end) are skipped without a word.
QStringList ImportableFiles(const QStringList& paths);

}  // namespace vev::app
