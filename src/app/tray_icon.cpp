#include "app/tray_icon.h"

#include <QCursor>
#include <QMenu>
#include <QSystemTrayIcon>

namespace vev::app {

TrayIcon::TrayIcon(QMenu& pop_tray, const QIcon& icon, const QString& tip, QObject* parent)
    : QObject(parent), pop_tray_(pop_tray), picture_(icon), tip_(tip) {}

bool TrayIcon::Available() {
  return QSystemTrayIcon::isSystemTrayAvailable();
}

void TrayIcon::Create() {
  icon_ = new QSystemTrayIcon(picture_, this);
  icon_->setObjectName("TrayIcon");
  icon_->setToolTip(tip_);
  connect(icon_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason why) {
    if (why == QSystemTrayIcon::Trigger || why == QSystemTrayIcon::Context) {
      pop_tray_.popup(QCursor::pos());
    }
  });
}

void TrayIcon::Add() {
  // A tray that came up after the program did (a desktop still starting) is taken on the next
  // add, so resetting the icon brings it in.
  if (icon_ == nullptr && Available()) Create();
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
