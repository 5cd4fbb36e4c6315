#pragma once

#include <QIcon>
#include <QObject>
#include <QString>

class QMenu;
class QSystemTrayIcon;

namespace vev::app {

// The icon in the desktop's notification area. A left or right press opens the tray menu at the
// mouse; a double-click adds nothing. While the desktop has no tray, every call does nothing.
class TrayIcon : public QObject {
  Q_OBJECT

 public:
  TrayIcon(QMenu& pop_tray, const QIcon& icon, const QString& tip, QObject* parent);

  static bool Available();
  void Add();
  void Remove();
  // Removes the icon and adds it again (to bring back an icon the desktop lost).
  void Reset();
  bool Present() const;

 private:
  void Create();

  QMenu& pop_tray_;
  QIcon picture_;
  QString tip_;
  QSystemTrayIcon* icon_ = nullptr;
};

}  // namespace vev::app
