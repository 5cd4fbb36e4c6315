// The window's safety nets: unsaved changes kept in a recovery file every 30 seconds and when a
// signal ends the program, and earlier versions of the book opened again.
#include <QAction>
#include <QCoreApplication>
#include <QTimer>

#include "app/background_task.h"
#include "app/exit_signals.h"
#include "app/form_main.h"
#include "app/main_widgets.h"
#include "app/tray_icon.h"

namespace vev::app {
namespace {

constexpr int kRecoveryIntervalMs = 30'000;

}  // namespace

void FormMain::BindSafetyNets() {
  recovery_timer_ = new QTimer(this);
  recovery_timer_->setObjectName(QStringLiteral("RecoveryTimer"));
  recovery_timer_->setInterval(kRecoveryIntervalMs);
  // A recovery file that cannot be written costs nothing now; the next tick tries again.
  connect(recovery_timer_, &QTimer::timeout, this, [this] { (void)engine_->WriteRecoveryFile(); });
  recovery_timer_->start();
  connect(&ExitSignals::Instance(), &ExitSignals::Received, this, &FormMain::EndBySignal);
  connect(menus_.Item(QStringLiteral("NOpenBackup")), &QAction::triggered, this,
          &FormMain::OpenBackup);
}

// Nobody is there to answer a question: the changes go to the recovery file, offered at the
// next start.
void FormMain::EndBySignal() {
  if (waiting_for_lock_) tasks_->Cancel();
  WaitForSave();
  (void)engine_->WriteRecoveryFile();
  tray_->Remove();
  QCoreApplication::quit();
}

void FormMain::OpenBackup() {
  const std::vector<engine::RecordPresenter::Backup> backups = engine_->Backups();
  if (backups.empty()) {
    c_.bar_panels[kStatusCell]->setText(tr("当前电子书没有备份!"));
    return;
  }
  const int chosen = hooks_.ask_backup_to_open(backups);
  if (chosen < 0 || static_cast<std::size_t>(chosen) >= backups.size()) return;
  if (!MayDropChanges()) return;
  (void)engine_->OpenBackup(backups[static_cast<std::size_t>(chosen)].path);
}

}  // namespace vev::app
