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
#include "app/safety_questions.h"
#include "app/translations.h"
#include "app/tray_icon.h"
#include "engine/backup_pruning.h"
#include "engine/merge_input_check.h"

namespace vev::app {
namespace {

constexpr int kRecoveryIntervalMs = 30'000;

}  // namespace

void FormMain::BindSafetyNets() {
  recovery_timer_ = new QTimer(this);
  recovery_timer_->setObjectName(QStringLiteral("RecoveryTimer"));
  recovery_timer_->setInterval(kRecoveryIntervalMs);
  // A recovery file that cannot be written costs nothing now; the next tick tries again.
  connect(recovery_timer_, &QTimer::timeout, this,
          [this] { (void)session_->recovery.WriteRecoveryFile(); });
  recovery_timer_->start();
  connect(&ExitSignals::Instance(), &ExitSignals::Received, this, &FormMain::EndBySignal);
  connect(menus_.Item(QStringLiteral("NOpenBackup")), &QAction::triggered, this,
          &FormMain::OpenBackup);
  connect(menus_.Item(QStringLiteral("NRestoreBackup")), &QAction::triggered, this,
          &FormMain::RestoreBackup);
  connect(menus_.Item(QStringLiteral("NCloseBackup")), &QAction::triggered, this,
          [this] { session_->backups.CloseBackupView(); });
  port_->backup_view_shown = [this](const QString& name) { ShowBackupView(name); };
  connect(menus_.Item(QStringLiteral("NMergeConflictCopies")), &QAction::triggered, this,
          &FormMain::MergeConflictCopies);
  // A merge marks the other side's version of a record changed on both sides in the window's
  // language: the user reads it in the record list.
  session_->merge.SetConflictSuffix(BytesFromQString(tr(" (冲突)")));
  // So are the names of the conflict copies saving makes, read in the book folder.
  session_->saving.SetCopyNameLanguage(LanguageInForce() == Language::kEnglish
                                           ? engine::CopyNameLanguage::kEnglish
                                           : engine::CopyNameLanguage::kChinese);
}

// Nobody is there to answer a question: the changes go to the recovery file, offered at the
// next start.
void FormMain::EndBySignal() {
  if (waiting_for_lock_) tasks_->Cancel();
  WaitForSave();
  (void)session_->recovery.WriteRecoveryFile();
  tray_->Remove();
  QCoreApplication::quit();
}

void FormMain::OpenBackup() {
  const std::vector<engine::BackupPresenter::Backup> backups = session_->backups.Backups();
  if (backups.empty()) {
    c_.bar_panels[kStatusCell]->setText(tr("当前电子书没有备份!"));
    return;
  }
  const int chosen = hooks_.ask_backup_to_open(backups);
  if (chosen == kKeepNewestBackupOnly) return KeepNewestBackupOnly(backups);
  if (chosen < 0 || static_cast<std::size_t>(chosen) >= backups.size()) return;
  // A view: the book waits behind it as it is, unsaved changes included.
  const engine::BackupPresenter::Backup& backup = backups[static_cast<std::size_t>(chosen)];
  OpenBackupInBackground(backup.path, std::nullopt);
}

// The older backups go after a question that names how many and what they take, and defaults to 否.
void FormMain::KeepNewestBackupOnly(const std::vector<engine::BackupPresenter::Backup>& backups) {
  if (backups.size() < 2 || tasks_->Running()) return;
  std::int64_t older = 0;
  for (std::size_t i = 1; i < backups.size(); ++i) older += backups[i].size;
  const QString question = tr("删除较早的%1个备份（共%2），只保留最新的一个吗？")
                               .arg(backups.size() - 1)
                               .arg(SizeText(older));
  if (!hooks_.ask_yes_no(question, tr("打开备份"))) return;
  const engine::BackupsRemoved removed = engine::KeepNewestBackupOnly(session_->books.BookPath());
  c_.bar_panels[kStatusCell]->setText(
      tr("已删除%1个较早的备份，共%2!").arg(removed.count).arg(SizeText(removed.bytes)));
}

// Each conflict copy beside the book is merged into it as unsaved changes, a copy under another
// password once its password is given; the status then adds up what the copies brought, names
// the records kept twice and the copies not merged, and why.
void FormMain::MergeConflictCopies() {
  if (tasks_->Running()) return;
  const std::vector<std::string> copies = session_->merge.ConflictCopies();
  if (copies.empty()) {
    c_.bar_panels[kStatusCell]->setText(tr("当前电子书没有冲突副本!"));
    return;
  }
  engine::MergeSummary total;
  int merged = 0;
  QStringList kept_twice;
  QStringList not_merged;
  for (const std::string& copy : copies) {
    const QString name = PathFromNative(copy.substr(copy.rfind('/') + 1));
    engine::MergeSummary summary;
    engine::Result result = session_->merge.MergeConflictCopy(copy, std::nullopt, summary);
    if (result == engine::Result::kLocked) {
      const std::optional<QString> password = hooks_.ask_copy_password(name);
      if (!password) continue;
      result = session_->merge.MergeConflictCopy(copy, BytesFromQString(*password), summary);
    }
    if (result != engine::Result::kOk) {
      if (const QString why = WhyCopyNotMerged(result); !why.isEmpty())
        not_merged << tr("%1（%2）").arg(name, why);
      continue;
    }
    ++merged;
    total.theirs.added += summary.theirs.added;
    total.theirs.deleted += summary.theirs.deleted;
    total.theirs.changed += summary.theirs.changed;
    total.kept_twice += summary.kept_twice;
    for (const std::string& title : session_->merge.KeptTwiceTitles())
      kept_twice << QStringFromBytes(title);
  }
  QString text = merged > 0 ? CopiesMergedText(merged, total, kept_twice) : QString();
  if (!not_merged.isEmpty()) {
    if (!text.isEmpty()) text += u' ';
    text += tr("未合并: %1").arg(not_merged.join(tr("、")));
  }
  // Nothing merged and nothing to blame on a copy (passwords not given): the status stays.
  if (!text.isEmpty()) c_.bar_panels[kStatusCell]->setText(text);
}

QString FormMain::CopiesMergedText(int merged, const engine::MergeSummary& total,
                                   const QStringList& kept_twice) const {
  if (kept_twice.isEmpty()) {
    return tr("已合并%1个冲突副本：副本新增%2、删除%3、修改%4条资料，"
              "%5条两边都改过的资料保留了两份；保存后副本移入备份文件夹!")
        .arg(merged)
        .arg(total.theirs.added)
        .arg(total.theirs.deleted)
        .arg(total.theirs.changed)
        .arg(total.kept_twice);
  }
  constexpr int kTitlesShown = 3;
  QString titles = kept_twice.mid(0, kTitlesShown).join(tr("、"));
  if (kept_twice.size() > kTitlesShown) titles = tr("%1等%2条").arg(titles).arg(kept_twice.size());
  return tr("已合并%1个冲突副本：副本新增%2、删除%3、修改%4条资料，"
            "两边都改过的保留了两份: %5；保存后副本移入备份文件夹!")
      .arg(merged)
      .arg(total.theirs.added)
      .arg(total.theirs.deleted)
      .arg(total.theirs.changed)
      .arg(titles);
}

// Why a conflict copy was not merged, in a word; empty when the copy is not to blame (the window
// was busy).
QString FormMain::WhyCopyNotMerged(engine::Result result) const {
  switch (result) {
    case engine::Result::kLocked:
      return tr("密码不正确");
    case engine::Result::kReadFailed:
      return tr("无法读取");
    case engine::Result::kDamaged:
      return session_->merge.LastCopyFault() == engine::MergeInputFault::kCutShort
                 ? tr("不完整，可能还没同步完")
                 : tr("已损坏");
    default:
      return {};
  }
}

void FormMain::RestoreBackup() {
  if (!session_->backups.ViewingBackup() || tasks_->Running()) return;
  const std::string& backup = session_->backups.ViewedBackup();
  const std::string& book = session_->books.BookPath();
  QString question = tr("用备份 %1 替换电子书“%2”的当前内容？被替换的版本会保留为备份。")
                         .arg(PathFromNative(backup.substr(backup.rfind('/') + 1)),
                              PathFromNative(book.substr(book.rfind('/') + 1)));
  if (session_->saving.HasUnsavedChanges())
    question += QStringLiteral("\n") + tr("未保存的修改也会被替换。");
  if (!hooks_.ask_restore_backup(question)) return;
  if (session_->backups.RestoreViewedBackup() == engine::Result::kOk) SaveBook();
}

// The title says which version is on screen; the commands of a view show only meanwhile.
void FormMain::ShowBackupView(const QString& backup_name) {
  const bool viewing = !backup_name.isEmpty();
  ShowWindowTitle();
  menus_.Item(QStringLiteral("NRestoreBackup"))->setVisible(viewing);
  menus_.Item(QStringLiteral("NCloseBackup"))->setVisible(viewing);
}

}  // namespace vev::app
