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
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace vev::app {
namespace {

struct SafetyText {
  Q_DECLARE_TR_FUNCTIONS(SafetyQuestions)
};

QAbstractButton* AddButton(QMessageBox& box, const char* name, const QString& text,
                           QMessageBox::ButtonRole role) {
  QPushButton* button = box.addButton(text, role);
  button->setObjectName(QString::fromLatin1(name));
  return button;
}

QString NameOfClicked(const QMessageBox& box) {
  const QAbstractButton* clicked = box.clickedButton();
  return clicked == nullptr ? QString() : clicked->objectName();
}

}  // namespace

std::unique_ptr<QMessageBox> MakeChangedOnDiskBox(QWidget* owner, bool merge_is_default) {
  auto box = std::make_unique<QMessageBox>(
      QMessageBox::Warning, owner == nullptr ? QString() : owner->windowTitle(),
      SafetyText::tr("电子书文件已被其他程序修改，如何保存当前的修改？"), QMessageBox::NoButton,
      owner);
  auto* merge = static_cast<QPushButton*>(
      AddButton(*box, "merge", SafetyText::tr("合并"), QMessageBox::AcceptRole));
  AddButton(*box, "reload", SafetyText::tr("重新加载"), QMessageBox::DestructiveRole);
  auto* copy = static_cast<QPushButton*>(
      AddButton(*box, "copy", SafetyText::tr("另存为副本"), QMessageBox::AcceptRole));
  AddButton(*box, "overwrite", SafetyText::tr("覆盖"), QMessageBox::DestructiveRole);
  QAbstractButton* cancel =
      AddButton(*box, "cancel", SafetyText::tr("取消"), QMessageBox::RejectRole);
  box->setDefaultButton(merge_is_default ? merge : copy);
  box->setEscapeButton(cancel);
  return box;
}

engine::ChangedOnDiskAnswer ChangedOnDiskAnswerOf(const QMessageBox& box) {
  const QString name = NameOfClicked(box);
  if (name == QLatin1String("reload")) return engine::ChangedOnDiskAnswer::kReload;
  if (name == QLatin1String("copy")) return engine::ChangedOnDiskAnswer::kSaveCopy;
  if (name == QLatin1String("overwrite")) return engine::ChangedOnDiskAnswer::kOverwrite;
  if (name == QLatin1String("merge")) return engine::ChangedOnDiskAnswer::kMerge;
  return engine::ChangedOnDiskAnswer::kCancel;
}

std::unique_ptr<QMessageBox> MakeRecoverBox(QWidget* owner) {
  auto box = std::make_unique<QMessageBox>(
      QMessageBox::Question, owner == nullptr ? QString() : owner->windowTitle(),
      SafetyText::tr("发现未保存的修改，是否恢复？"), QMessageBox::NoButton, owner);
  auto* recover = static_cast<QPushButton*>(
      AddButton(*box, "recover", SafetyText::tr("恢复"), QMessageBox::AcceptRole));
  QAbstractButton* discard =
      AddButton(*box, "discard", SafetyText::tr("放弃"), QMessageBox::DestructiveRole);
  box->setDefaultButton(recover);
  (void)discard;
  return box;
}

engine::RecoverAnswer RecoverAnswerOf(const QMessageBox& box) {
  const QString name = NameOfClicked(box);
  if (name == QLatin1String("recover")) return engine::RecoverAnswer::kRecover;
  if (name == QLatin1String("discard")) return engine::RecoverAnswer::kDiscard;
  return engine::RecoverAnswer::kLater;
}

int AskBackupToOpen(QWidget* owner, const std::vector<engine::BackupPresenter::Backup>& backups) {
  QDialog dialog(owner);
  dialog.setWindowTitle(SafetyText::tr("打开备份"));
  auto* table = new QTableWidget(static_cast<int>(backups.size()), 3, &dialog);
  table->setHorizontalHeaderLabels(
      {SafetyText::tr("时间"), SafetyText::tr("大小(字节)"), SafetyText::tr("资料数")});
  table->setSelectionBehavior(QAbstractItemView::SelectRows);
  table->setSelectionMode(QAbstractItemView::SingleSelection);
  table->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table->verticalHeader()->hide();
  for (std::size_t i = 0; i < backups.size(); ++i) {
    const int row = static_cast<int>(i);
    const QString time = QDateTime::fromSecsSinceEpoch(backups[i].time)
                             .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    table->setItem(row, 0, new QTableWidgetItem(time));
    table->setItem(row, 1, new QTableWidgetItem(QString::number(backups[i].size)));
    table->setItem(row, 2, new QTableWidgetItem(QString::number(backups[i].records)));
  }
  table->resizeColumnsToContents();
  if (!backups.empty()) table->selectRow(0);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Open | QDialogButtonBox::Cancel, &dialog);
  buttons->button(QDialogButtonBox::Open)->setText(SafetyText::tr("打开"));
  buttons->button(QDialogButtonBox::Cancel)->setText(SafetyText::tr("取消"));
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  QObject::connect(table, &QTableWidget::cellDoubleClicked, &dialog, &QDialog::accept);
  auto* layout = new QVBoxLayout(&dialog);
  layout->addWidget(table);
  layout->addWidget(buttons);
  dialog.resize(420, 300);
  if (dialog.exec() != QDialog::Accepted) return -1;
  return table->currentRow();
}

std::optional<QString> AskBackupPassword(QWidget* owner, const QString& backup_name) {
  bool ok = false;
  const QString password = QInputDialog::getText(
      owner, SafetyText::tr("打开备份"),
      SafetyText::tr("当前密码打不开此备份，请输入它的密码:") + QStringLiteral("\n") + backup_name,
      QLineEdit::Password, QString(), &ok);
  if (!ok) return std::nullopt;
  return password;
}

std::optional<QString> AskPasswordAgain(QWidget* owner) {
  bool ok = false;
  const QString password =
      QInputDialog::getText(owner, SafetyText::tr("新建电子书"),
                            SafetyText::tr("新电子书将使用当前密码，请再次输入以确认:"),
                            QLineEdit::Password, QString(), &ok);
  if (!ok) return std::nullopt;
  return password;
}

std::optional<QString> AskCopyPassword(QWidget* owner, const QString& copy_name) {
  bool ok = false;
  const QString password =
      QInputDialog::getText(owner, SafetyText::tr("合并冲突副本"),
                            SafetyText::tr("当前密码打不开此冲突副本，请输入它的密码:") +
                                QStringLiteral("\n") + copy_name,
                            QLineEdit::Password, QString(), &ok);
  if (!ok) return std::nullopt;
  return password;
}

std::unique_ptr<QMessageBox> MakeRestoreBackupBox(QWidget* owner, const QString& question) {
  auto box = std::make_unique<QMessageBox>(QMessageBox::Question, SafetyText::tr("恢复此版本"),
                                           question, QMessageBox::Yes | QMessageBox::No, owner);
  box->button(QMessageBox::Yes)->setText(SafetyText::tr("恢复"));
  box->button(QMessageBox::No)->setText(SafetyText::tr("取消"));
  box->setDefaultButton(QMessageBox::No);
  return box;
}

QStringList AskTextFilesWithEncoding(QWidget* owner, text::EncodingChoice& encoding) {
  QFileDialog dialog(owner, SafetyText::tr("文本文件导入"), QString(),
                     SafetyText::tr("文本文件(*.txt);;所有文件(*.*)"));
  dialog.setFileMode(QFileDialog::ExistingFiles);
  // The platform's own dialog takes no extra control; Qt's own does.
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  auto* combo = new QComboBox(&dialog);
  combo->setObjectName(QStringLiteral("ImportEncoding"));
  combo->addItem(SafetyText::tr("自动"), static_cast<int>(text::EncodingChoice::kAuto));
  combo->addItem(QStringLiteral("UTF-8"), static_cast<int>(text::EncodingChoice::kUtf8));
  combo->addItem(QStringLiteral("GBK"), static_cast<int>(text::EncodingChoice::kGbk));
  combo->addItem(QStringLiteral("BIG5"), static_cast<int>(text::EncodingChoice::kBig5));
  if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout())) {
    const int row = grid->rowCount();
    grid->addWidget(new QLabel(SafetyText::tr("编码:"), &dialog), row, 0);
    grid->addWidget(combo, row, 1);
  }
  if (dialog.exec() != QDialog::Accepted) return {};
  encoding = static_cast<text::EncodingChoice>(combo->currentData().toInt());
  return dialog.selectedFiles();
}

}  // namespace vev::app
