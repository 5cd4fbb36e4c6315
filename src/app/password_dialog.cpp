/*
 * Runs two modal password forms, one that changes a password and one that sets a new one. Both
 * build a PasswordForm, which lays out the boxes, wires the buttons and holds the rule that the
 * two new entries must agree. Each caller adds its own first check through AcceptWhen, then runs
 * the dialog, and after OK copies the texts out before the boxes are cleared. A refused OK leaves
 * the dialog open with a message, while a cancel comes back as an empty optional.
 */
#include "app/password_dialog.h"

#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <functional>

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

// The dialog's boxes: the current password only when it is asked for.
struct PasswordForm {
  // Held by value: the boxes are its children and are deleted with it, so the pointers below own
  // nothing.
  QDialog dialog;
  QLineEdit* current = nullptr;
  QLineEdit* fresh = nullptr;
  QLineEdit* again = nullptr;
  QLabel* message = nullptr;
  QDialogButtonBox* buttons = nullptr;

  PasswordForm(QWidget* owner, const QString& title, const QString& note, bool ask_current)
      : dialog(owner) {
    dialog.setObjectName(QStringLiteral("PasswordDialog"));
    dialog.setWindowTitle(title);
    auto* form = new QFormLayout(&dialog);
    if (!note.isEmpty()) form->addRow(new QLabel(note, &dialog));
    if (ask_current) {
      current = PasswordBox(dialog, "EditCurrentPassword");
      // addRow makes the box the label's buddy, so the letter after & moves the focus into the
      // box.
      form->addRow(PasswordText::tr("当前密码(&P):"), current);
    }
    fresh = PasswordBox(dialog, "EditNewPassword");
    again = PasswordBox(dialog, "EditNewPasswordAgain");
    form->addRow(PasswordText::tr("新密码(&N):"), fresh);
    form->addRow(PasswordText::tr("再次输入新密码(&A):"), again);
    message = new QLabel(&dialog);
    message->setObjectName(QStringLiteral("PasswordMessage"));
    form->addRow(message);
    buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    buttons->button(QDialogButtonBox::Ok)->setText(PasswordText::tr("确定(&O)"));
    buttons->button(QDialogButtonBox::Cancel)->setText(PasswordText::tr("取消(&C)"));
    form->addRow(buttons);
    // Only Cancel is wired here; OK does nothing until AcceptWhen has been called, so that must
    // come before exec.
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  }

  // Says why the dialog stays open and puts the caret in the box to fix.
  void Refuse(const QString& why, QLineEdit* box) {
    message->setText(why);
    box->selectAll();
    box->setFocus();
  }

  // OK closes the dialog once first_check (which refuses by itself) passes and the two new
  // passwords agree.
  void AcceptWhen(std::function<bool()> first_check) {
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog,
                     [this, first_check = std::move(first_check)] {
                       // Runs ahead of the comparison, so one press of OK gives one reason at
                       // most.
                       if (!first_check()) return;
                       if (fresh->text() != again->text()) {
                         Refuse(PasswordText::tr("两次输入的新密码不一致!"), again);
                         return;
                       }
                       dialog.accept();
                     });
  }

  // The boxes' own copies go with the dialog; what is returned is wiped by the caller's use.
  void ClearBoxes() {
    for (QLineEdit* box : {current, fresh, again}) {
      // current is null in a form that does not ask for it.
      if (box != nullptr) box->clear();
    }
  }
};

}  // namespace

std::optional<PasswordChange> AskPasswordChange(QWidget* owner, const CurrentCheck& current_ok) {
  PasswordForm f(owner, PasswordText::tr("修改密码"), QString(), /*ask_current=*/true);
  f.AcceptWhen([&f, &current_ok] {
    // Without a check the typed password is accepted as it is; calling an empty std::function
    // would throw.
    if (!current_ok || current_ok(f.current->text())) return true;
    f.Refuse(PasswordText::tr("当前密码不正确!"), f.current);
    return false;
  });
  if (f.dialog.exec() != QDialog::Accepted) return std::nullopt;
  // The new password may be empty here, when both boxes were left so; only AskNewPassword refuses
  // that.
  PasswordChange change{f.current->text(), f.fresh->text()};
  f.ClearBoxes();
  return change;
}

std::optional<QString> AskNewPassword(QWidget* owner, const QString& title, const QString& note) {
  PasswordForm f(owner, title, note, /*ask_current=*/false);
  f.AcceptWhen([&f] {
    if (!f.fresh->text().isEmpty()) return true;
    f.Refuse(PasswordText::tr("密码不能为空!"), f.fresh);
    return false;
  });
  if (f.dialog.exec() != QDialog::Accepted) return std::nullopt;
  QString fresh = f.fresh->text();
  f.ClearBoxes();
  return fresh;
}

}  // namespace vev::app
