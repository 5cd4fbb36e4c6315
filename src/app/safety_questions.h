#pragma once

#include <QMessageBox>
#include <QStringList>
#include <memory>

#include "engine/backup_presenter.h"
#include "engine/window_port.h"
#include "text/encoding_guess.h"

class QDialog;
class QInputDialog;
class QWidget;

// The questions that guard the user's text, each built as a box whose buttons and default a test
// can inspect, and read back as an answer.
namespace vev::app {

// The book has unsaved changes: 保存 (default) / 不保存 / 取消; exec() answers with
// QMessageBox::Save, Discard or Cancel.
std::unique_ptr<QMessageBox> MakeUnsavedBox(QWidget* owner);

// The book's file changed on disk: 合并 / 重新加载 / 另存为副本 / 覆盖 / 取消; the default is 合并
// when the version both started from is known, else 另存为副本.
std::unique_ptr<QMessageBox> MakeChangedOnDiskBox(QWidget* owner, bool merge_is_default = false);
engine::ChangedOnDiskAnswer ChangedOnDiskAnswerOf(const QMessageBox& box);

// Unsaved changes were found from a run that ended without saving: 恢复 (default) / 放弃.
// Closing the box leaves them for the next time.
std::unique_ptr<QMessageBox> MakeRecoverBox(QWidget* owner);
engine::RecoverAnswer RecoverAnswerOf(const QMessageBox& box);

// "打开备份": the open book's backups (time, size, records), newest first, what they take
// together, and 打开 / 只保留最新的 / 取消. Its answer: the row chosen, -1, or
// kKeepNewestBackupOnly.
inline constexpr int kKeepNewestBackupOnly = -2;
std::unique_ptr<QDialog> MakeBackupDialog(
    QWidget* owner, const std::vector<engine::BackupPresenter::Backup>& backups);
int BackupDialogAnswer(const QDialog& dialog);
int AskBackupToOpen(QWidget* owner, const std::vector<engine::BackupPresenter::Backup>& backups);

// A size as people read it: "980 bytes", "12.5 MB".
QString SizeText(std::int64_t bytes);

// A password asked for under question, with 确定 and 取消 (their access keys included).
std::unique_ptr<QInputDialog> MakePasswordQuestion(QWidget* owner, const QString& title,
                                                   const QString& question);

// The password of the backup backup_name; nothing when cancelled.
std::optional<QString> AskBackupPassword(QWidget* owner, const QString& backup_name);
// The password in force typed once more before a new book is written with it; nothing when
// cancelled.
std::optional<QString> AskPasswordAgain(QWidget* owner);

// The password of the conflict copy copy_name; nothing when cancelled.
std::optional<QString> AskCopyPassword(QWidget* owner, const QString& copy_name);

// 恢复此版本: question names what is replaced; 恢复 / 取消 (default).
std::unique_ptr<QMessageBox> MakeRestoreBackupBox(QWidget* owner, const QString& question);

// "文本文件导入" with a choice of the files' encoding (自动 / UTF-8 / GBK) under the file list.
QStringList AskTextFilesWithEncoding(QWidget* owner, text::EncodingChoice& encoding);

}  // namespace vev::app
