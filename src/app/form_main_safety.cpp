// The window's safety nets: unsaved changes kept in a recovery file every 30 seconds and when a
// signal ends the program, and earlier versions of the book opened again.
#include <QAction>
#include <QCoreApplication>
#include <QTimer>

#include "app/background_task.h"
#include "app/exit_signals.h"
#include "app/form_main.h"
#include "app/gbk_text.h"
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
  connect(menus_.Item(QStringLiteral("NRestoreBackup")), &QAction::triggered, this,
          &FormMain::RestoreBackup);
  connect(menus_.Item(QStringLiteral("NCloseBackup")), &QAction::triggered, this,
          [this] { engine_->CloseBackupView(); });
  port_->backup_view_shown = [this](const QString& name) { ShowBackupView(name); };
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
  // A view: the book waits behind it as it is, unsaved changes included.
  const engine::RecordPresenter::Backup& backup = backups[static_cast<std::size_t>(chosen)];
  if (engine_->OpenBackup(backup.path) != engine::Result::kLocked) return;
  // Saved before a password change: the backup's own password opens it.
  const std::optional<QString> password =
      hooks_.ask_backup_password(PathFromNative(backup.file_name));
  if (password) (void)engine_->OpenBackup(backup.path, BytesFromQString(*password));
}

void FormMain::RestoreBackup() {
  if (!engine_->ViewingBackup() || tasks_->Running()) return;
  const std::string& backup = engine_->ViewedBackup();
  const std::string& book = engine_->BookPath();
  QString question = tr("用备份 %1 替换电子书“%2”的当前内容？被替换的版本会保留为备份。")
                         .arg(PathFromNative(backup.substr(backup.rfind('/') + 1)),
                              PathFromNative(book.substr(book.rfind('/') + 1)));
  if (engine_->HasUnsavedChanges())
    question += QStringLiteral("\n") + tr("未保存的修改也会被替换。");
  if (!hooks_.ask_restore_backup(question)) return;
  if (engine_->RestoreViewedBackup() == engine::Result::kOk) SaveBook();
}

// The title says which version is on screen; the commands of a view show only meanwhile.
void FormMain::ShowBackupView(const QString& backup_name) {
  const bool viewing = !backup_name.isEmpty();
  ShowWindowTitle();
  menus_.Item(QStringLiteral("NRestoreBackup"))->setVisible(viewing);
  menus_.Item(QStringLiteral("NCloseBackup"))->setVisible(viewing);
}

}  // namespace vev::app
