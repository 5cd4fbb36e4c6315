#include "app/tray_icon.h"

#include <QCursor>
#include <QMenu>
#include <QSystemTrayIcon>

namespace vev::app {

TrayIcon::TrayIcon(QMenu& pop_tray, const QIcon& icon, const QString& tip, QObject* parent)
    : QObject(parent), pop_tray_(pop_tray) {
  if (!Available()) return;
  icon_ = new QSystemTrayIcon(icon, this);
  icon_->setObjectName("TrayIcon");
  icon_->setToolTip(tip);
  connect(icon_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason why) {
    if (why == QSystemTrayIcon::Trigger || why == QSystemTrayIcon::Context) {
      pop_tray_.popup(QCursor::pos());
    }
  });
}

bool TrayIcon::Available() {
  return QSystemTrayIcon::isSystemTrayAvailable();
}

void TrayIcon::Add() {
  if (icon_ != nullptr) icon_->show();
}

void TrayIcon::Remove() {
  if (icon_ != nullptr) icon_->hide();
}

void TrayIcon::Reset() {
  Remove();
  Add();
}

bool TrayIcon::Present() const {
  return icon_ != nullptr && icon_->isVisible();
}

}  // namespace vev::app
