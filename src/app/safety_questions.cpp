/*
 * Builds the questions asked around saving, recovering, backups, passwords and text import, and
 * turns what the user did into an answer. The Make functions only construct a box or dialog and
 * hand over its ownership, so the caller may run it and read the result; the Ask functions run
 * theirs themselves. Message boxes with custom buttons are read back by the clicked button's
 * object name, and the backup dialog by its result code and the table's current row. These names
 * and codes tie each maker to its reader, so change both sides together.
 */
#include "app/safety_questions.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDateTime>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace vev::app {
namespace {

// Gives the free functions below a tr of their own, under the translation context SafetyQuestions.
struct SafetyText {
  Q_DECLARE_TR_FUNCTIONS(SafetyQuestions)
};

// QDialog itself uses 0 for Rejected and 1 for Accepted, so 2 stays distinct from both.
constexpr int kKeepNewestDone = 2;  // the backup dialog's result for 只保留最新的

// The name is what the answer functions compare, so it must not be translated; only the text is.
// The box owns the button.
QAbstractButton* AddButton(QMessageBox& box, const char* name, const QString& text,
                           QMessageBox::ButtonRole role) {
  QPushButton* button = box.addButton(text, role);
  button->setObjectName(QString::fromLatin1(name));
  return button;
}

// An empty name stands for no clicked button, and the answer functions then fall through to their
// last return.
QString NameOfClicked(const QMessageBox& box) {
  const QAbstractButton* clicked = box.clickedButton();
  return clicked == nullptr ? QString() : clicked->objectName();
}

}  // namespace

std::unique_ptr<QMessageBox> MakeUnsavedBox(QWidget* owner) {
  auto box = std::make_unique<QMessageBox>(
      QMessageBox::Question, owner == nullptr ? QString() : owner->windowTitle(),
      SafetyText::tr("当前电子书已修改，是否保存？"),
      QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, owner);
  // Enter saves, so a hasty key press does not drop the changes.
  box->setDefaultButton(QMessageBox::Save);
  // The window's own words rather than the desktop's generic ones.
  box->button(QMessageBox::Save)->setText(SafetyText::tr("保存(&S)"));
  box->button(QMessageBox::Discard)->setText(SafetyText::tr("不保存(&N)"));
  box->button(QMessageBox::Cancel)->setText(SafetyText::tr("取消(&C)"));
  return box;
}

std::unique_ptr<QMessageBox> MakeChangedOnDiskBox(QWidget* owner, bool merge_is_default) {
  auto box = std::make_unique<QMessageBox>(
      QMessageBox::Warning, owner == nullptr ? QString() : owner->windowTitle(),
      SafetyText::tr("电子书文件已被其他程序修改，如何保存当前的修改？"), QMessageBox::NoButton,
      owner);
  auto* merge = static_cast<QPushButton*>(
      AddButton(*box, "merge", SafetyText::tr("合并(&M)"), QMessageBox::AcceptRole));
  AddButton(*box, "reload", SafetyText::tr("重新加载(&R)"), QMessageBox::DestructiveRole);
  auto* copy = static_cast<QPushButton*>(
      AddButton(*box, "copy", SafetyText::tr("另存为副本(&A)"), QMessageBox::AcceptRole));
  AddButton(*box, "overwrite", SafetyText::tr("覆盖(&O)"), QMessageBox::DestructiveRole);
  QAbstractButton* cancel =
      AddButton(*box, "cancel", SafetyText::tr("取消(&C)"), QMessageBox::RejectRole);
  // The caller decides whether Enter merges or saves a copy; reloading and overwriting are not
  // offered as the default.
  box->setDefaultButton(merge_is_default ? merge : copy);
  // Esc and closing the window count as a click on this button, so they are read as kCancel.
  box->setEscapeButton(cancel);
  return box;
}

engine::ChangedOnDiskAnswer ChangedOnDiskAnswerOf(const QMessageBox& box) {
  const QString name = NameOfClicked(box);
  if (name == QLatin1String("reload")) return engine::ChangedOnDiskAnswer::kReload;
  if (name == QLatin1String("copy")) return engine::ChangedOnDiskAnswer::kSaveCopy;
  if (name == QLatin1String("overwrite")) return engine::ChangedOnDiskAnswer::kOverwrite;
  if (name == QLatin1String("merge")) return engine::ChangedOnDiskAnswer::kMerge;
  // Reached for the cancel button and also when no button was clicked, so an unanswered box does
  // not pick a way of saving.
  return engine::ChangedOnDiskAnswer::kCancel;
}

std::unique_ptr<QMessageBox> MakeRecoverBox(QWidget* owner) {
  auto box = std::make_unique<QMessageBox>(
      QMessageBox::Question, owner == nullptr ? QString() : owner->windowTitle(),
      SafetyText::tr("发现未保存的修改，是否恢复？"), QMessageBox::NoButton, owner);
  auto* recover = static_cast<QPushButton*>(
      AddButton(*box, "recover", SafetyText::tr("恢复(&R)"), QMessageBox::AcceptRole));
  QAbstractButton* discard =
      AddButton(*box, "discard", SafetyText::tr("放弃(&D)"), QMessageBox::DestructiveRole);
  box->setDefaultButton(recover);
  (void)discard;
  return box;
}

engine::RecoverAnswer RecoverAnswerOf(const QMessageBox& box) {
  const QString name = NameOfClicked(box);
  if (name == QLatin1String("recover")) return engine::RecoverAnswer::kRecover;
  if (name == QLatin1String("discard")) return engine::RecoverAnswer::kDiscard;
  // With neither button clicked, the answer is kLater: the changes are not taken as given up.
  return engine::RecoverAnswer::kLater;
}

// Row i of the table shows backups[i], and the row number is later returned as the index into that
// list. Sorting the table or leaving out an entry would therefore open the wrong backup.
std::unique_ptr<QDialog> MakeBackupDialog(
    QWidget* owner, const std::vector<engine::BackupPresenter::Backup>& backups) {
  auto dialog = std::make_unique<QDialog>(owner);
  dialog->setWindowTitle(SafetyText::tr("打开备份"));
  auto* table = new QTableWidget(static_cast<int>(backups.size()), 3, dialog.get());
  table->setObjectName(QStringLiteral("BackupTable"));
  table->setAccessibleName(SafetyText::tr("备份"));
  table->setHorizontalHeaderLabels(
      {SafetyText::tr("时间"), SafetyText::tr("大小(字节)"), SafetyText::tr("资料数")});
  table->setSelectionBehavior(QAbstractItemView::SelectRows);
  table->setSelectionMode(QAbstractItemView::SingleSelection);
  table->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table->verticalHeader()->hide();
  std::int64_t total = 0;
  for (std::size_t i = 0; i < backups.size(); ++i) {
    const int row = static_cast<int>(i);
    // The time is in seconds since the epoch and is shown in local time.
    const QString time = QDateTime::fromSecsSinceEpoch(backups[i].time)
                             .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    table->setItem(row, 0, new QTableWidgetItem(time));
    table->setItem(row, 1, new QTableWidgetItem(QString::number(backups[i].size)));
    table->setItem(row, 2, new QTableWidgetItem(QString::number(backups[i].records)));
    total += backups[i].size;
  }
  table->resizeColumnsToContents();
  // One row is chosen from the start, so Open has an answer at once. An empty list leaves the
  // current row at -1.
  if (!backups.empty()) table->selectRow(0);
  auto* space = new QLabel(
      SafetyText::tr("%1个备份共占%2").arg(backups.size()).arg(SizeText(total)), dialog.get());
  space->setObjectName(QStringLiteral("BackupSpace"));
  auto* buttons =
      new QDialogButtonBox(QDialogButtonBox::Open | QDialogButtonBox::Cancel, dialog.get());
  buttons->button(QDialogButtonBox::Open)->setText(SafetyText::tr("打开(&O)"));
  buttons->button(QDialogButtonBox::Cancel)->setText(SafetyText::tr("取消(&C)"));
  QPushButton* keep_newest =
      buttons->addButton(SafetyText::tr("只保留最新的(&K)"), QDialogButtonBox::ActionRole);
  keep_newest->setObjectName(QStringLiteral("KeepNewestBackup"));
  // With one backup or none there is nothing older to remove.
  keep_newest->setEnabled(backups.size() > 1);
  // The plain pointer stays valid when the unique_ptr is returned, since only the ownership moves
  // and the dialog stays where it is.
  QDialog* const d = dialog.get();
  QObject::connect(buttons, &QDialogButtonBox::accepted, d, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, d, &QDialog::reject);
  // A button with ActionRole sets off neither accepted nor rejected, so it has to end the dialog
  // by itself, with its own result code.
  QObject::connect(keep_newest, &QPushButton::clicked, d, [d] { d->done(kKeepNewestDone); });
  // The double-clicked cell has become the current one by then, so this opens the row under the
  // mouse.
  QObject::connect(table, &QTableWidget::cellDoubleClicked, d, &QDialog::accept);
  auto* layout = new QVBoxLayout(d);
  layout->addWidget(table);
  layout->addWidget(space);
  layout->addWidget(buttons);
  d->resize(420, 300);
  return dialog;
}

int BackupDialogAnswer(const QDialog& dialog) {
  // Must come before the next test, which turns each result other than Accepted into -1.
  if (dialog.result() == kKeepNewestDone) return kKeepNewestBackupOnly;
  if (dialog.result() != QDialog::Accepted) return -1;
  // Finds the table by the object name set in MakeBackupDialog. If the dialog was accepted with an
  // empty table, currentRow is -1, the same answer as for a cancel.
  return dialog.findChild<QTableWidget*>(QStringLiteral("BackupTable"))->currentRow();
}

int AskBackupToOpen(QWidget* owner, const std::vector<engine::BackupPresenter::Backup>& backups) {
  const std::unique_ptr<QDialog> dialog = MakeBackupDialog(owner, backups);
  // The return value is not needed: the dialog keeps its result, and BackupDialogAnswer reads it
  // from there.
  dialog->exec();
  return BackupDialogAnswer(*dialog);
}

QString SizeText(std::int64_t bytes) {
  // Below 1024 the exact number is shown: 1023 stays 1023 字节. From there on units are powers of
  // 1024 with one decimal in the locale's form, so 1536 becomes 1.5 KB in English.
  if (bytes < 1024) return SafetyText::tr("%1 字节").arg(bytes);
  return QLocale().formattedDataSize(bytes, 1, QLocale::DataSizeTraditionalFormat);
}

std::unique_ptr<QInputDialog> MakePasswordQuestion(QWidget* owner, const QString& title,
                                                   const QString& question) {
  auto dialog = std::make_unique<QInputDialog>(owner);
  dialog->setWindowTitle(title);
  dialog->setLabelText(question);
  dialog->setTextEchoMode(QLineEdit::Password);
  dialog->setOkButtonText(SafetyText::tr("确定(&O)"));
  dialog->setCancelButtonText(SafetyText::tr("取消(&C)"));
  return dialog;
}

namespace {

// Tells a cancel from an empty entry: the first gives nullopt, the second an empty string.
std::optional<QString> AskPassword(QWidget* owner, const QString& title, const QString& question) {
  const std::unique_ptr<QInputDialog> dialog = MakePasswordQuestion(owner, title, question);
  if (dialog->exec() != QDialog::Accepted) return std::nullopt;
  // Copied out before the dialog's own field is emptied on the next line.
  QString password = dialog->textValue();
  dialog->setTextValue(QString());
  return password;
}

}  // namespace

std::optional<QString> AskBackupPassword(QWidget* owner, const QString& backup_name) {
  return AskPassword(
      owner, SafetyText::tr("打开备份"),
      SafetyText::tr("当前密码打不开此备份，请输入它的密码:") + QStringLiteral("\n") + backup_name);
}

// Only asks. What was typed is returned as it is, and comparing it with the current password is
// left to the caller.
std::optional<QString> AskPasswordAgain(QWidget* owner) {
  return AskPassword(owner, SafetyText::tr("新建电子书"),
                     SafetyText::tr("新电子书将使用当前密码，请再次输入以确认:"));
}

std::optional<QString> AskCopyPassword(QWidget* owner, const QString& copy_name) {
  return AskPassword(owner, SafetyText::tr("合并冲突副本"),
                     SafetyText::tr("当前密码打不开此冲突副本，请输入它的密码:") +
                         QStringLiteral("\n") + copy_name);
}

std::unique_ptr<QMessageBox> MakeRestoreBackupBox(QWidget* owner, const QString& question) {
  auto box = std::make_unique<QMessageBox>(QMessageBox::Question, SafetyText::tr("恢复此版本"),
                                           question, QMessageBox::Yes | QMessageBox::No, owner);
  box->button(QMessageBox::Yes)->setText(SafetyText::tr("恢复(&R)"));
  box->button(QMessageBox::No)->setText(SafetyText::tr("取消(&C)"));
  // Enter alone does not restore; the user has to choose 恢复. The relabelled buttons keep their
  // standard values, so the caller still tests for Yes or No.
  box->setDefaultButton(QMessageBox::No);
  return box;
}

// On a cancel the list is empty and encoding keeps its old value. The incoming value is not shown:
// the box starts at 自动, its first entry.
QStringList AskTextFilesWithEncoding(QWidget* owner, text::EncodingChoice& encoding) {
  QFileDialog dialog(owner, SafetyText::tr("文本文件导入"), QString(),
                     SafetyText::tr("文本文件(*.txt);;所有文件(*.*)"));
  dialog.setFileMode(QFileDialog::ExistingFiles);
  // The platform's own dialog takes no extra control; Qt's own does.
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  auto* combo = new QComboBox(&dialog);
  combo->setObjectName(QStringLiteral("ImportEncoding"));
  // Each entry carries its enum value as data, so the order and the wording of the entries can
  // change without touching the code that reads the choice.
  combo->addItem(SafetyText::tr("自动"), static_cast<int>(text::EncodingChoice::kAuto));
  combo->addItem(QStringLiteral("UTF-8"), static_cast<int>(text::EncodingChoice::kUtf8));
  combo->addItem(QStringLiteral("GBK"), static_cast<int>(text::EncodingChoice::kGbk));
  combo->addItem(QStringLiteral("BIG5"), static_cast<int>(text::EncodingChoice::kBig5));
  combo->addItem(QStringLiteral("UTF-16LE"), static_cast<int>(text::EncodingChoice::kUtf16Le));
  combo->addItem(QStringLiteral("UTF-16BE"), static_cast<int>(text::EncodingChoice::kUtf16Be));
  if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout())) {
    // Rows count from 0, so the row count is the index of the first free row: with rows 0 to 3,
    // label and box both go into row 4. It is read before either is added, as adding one raises
    // it.
    const int row = grid->rowCount();
    grid->addWidget(new QLabel(SafetyText::tr("编码:"), &dialog), row, 0);
    grid->addWidget(combo, row, 1);
  }
  if (dialog.exec() != QDialog::Accepted) return {};
  encoding = static_cast<text::EncodingChoice>(combo->currentData().toInt());
  return dialog.selectedFiles();
}

}  // namespace vev::app
