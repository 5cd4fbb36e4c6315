#pragma once

#include <QString>
#include <QStringList>

class QMimeData;

namespace vev::app {

// The local paths of a drop in the order given, each trimmed of characters 0 to 32 at both ends.
QStringList DroppedPaths(const QMimeData& data);

}  // namespace vev::app
