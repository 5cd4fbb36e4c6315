#include "app/password_dialog.h"

#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace vev::app {
namespace {

struct PasswordText {
  Q_DECLARE_TR_FUNCTIONS(PasswordDialog)
};

QLineEdit* PasswordBox(QDialog& dialog, const char* name) {
  auto* box = new QLineEdit(&dialog);
  box->setObjectName(QString::fromLatin1(name));
  box->setEchoMode(QLineEdit::Password);
  return box;
}

}  // namespace

std::optional<PasswordChange> AskPasswordChange(QWidget* owner) {
  QDialog dialog(owner);
  dialog.setObjectName(QStringLiteral("PasswordDialog"));
  dialog.setWindowTitle(PasswordText::tr("修改密码"));
  auto* form = new QFormLayout(&dialog);
  QLineEdit* current = PasswordBox(dialog, "EditCurrentPassword");
  QLineEdit* fresh = PasswordBox(dialog, "EditNewPassword");
  QLineEdit* again = PasswordBox(dialog, "EditNewPasswordAgain");
  form->addRow(PasswordText::tr("当前密码:"), current);
  form->addRow(PasswordText::tr("新密码:"), fresh);
  form->addRow(PasswordText::tr("再次输入新密码:"), again);
  auto* mismatch = new QLabel(&dialog);
  form->addRow(mismatch);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
  buttons->button(QDialogButtonBox::Ok)->setText(PasswordText::tr("确定"));
  buttons->button(QDialogButtonBox::Cancel)->setText(PasswordText::tr("取消"));
  form->addRow(buttons);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, [&] {
    if (fresh->text() != again->text()) {
      mismatch->setText(PasswordText::tr("两次输入的新密码不一致!"));
      return;
    }
    dialog.accept();
  });
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  PasswordChange change{current->text(), fresh->text()};
  // The boxes' own copies go with the dialog; what is returned is wiped by the caller's use.
  for (QLineEdit* box : {current, fresh, again}) box->clear();
  return change;
}

}  // namespace vev::app
