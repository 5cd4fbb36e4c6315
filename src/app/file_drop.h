#pragma once

#include <QString>
#include <QStringList>
#include <functional>

class QMimeData;

namespace vev::app {

// The local paths of a drop in the order given, each trimmed of characters 0 to 32 at both ends.
QStringList DroppedPaths(const QMimeData& data);

// Hands every dropped path that is a readable regular file (not a folder, not missing) to import,
// in order, and stops at the first import that fails. Returns how many were imported.
int ImportDroppedFiles(const QStringList& paths, const std::function<bool(const QString&)>& import);

}  // namespace vev::app
