// The window's commands for the book's protection: new books' cipher, upgrading a classic book
// and changing the password.
#include <QAction>
#include <QCoreApplication>
#include <QSignalBlocker>

#include "app/auto_lock.h"
#include "app/form_main.h"
#include "app/gbk_text.h"
#include "app/main_widgets.h"
#include "app/password_dialog.h"
#include "app/settings.h"
#include "crypto/secure_bytes.h"
#include "engine/text_rules.h"

namespace vev::app {
namespace {

struct SecurityText {
  Q_DECLARE_TR_FUNCTIONS(BookSecurity)
};

const QString kNewStrongKey = QStringLiteral("book/new_strong");

}  // namespace

void FormMain::BindBookSecurity() {
  auto_lock_ = new AutoLock(*this, *engine_, menus_);
  QAction* strong = menus_.Item(QStringLiteral("NNewStrong"));
  strong->setCheckable(true);
  strong->setChecked(AppSettings().Bool(kNewStrongKey, false));
  engine_->SetNewBooksStrong(strong->isChecked());
  connect(strong, &QAction::toggled, this, [this](bool on) {
    engine_->SetNewBooksStrong(on);
    AppSettings().Set(kNewStrongKey, on);
  });
  connect(menus_.Item(QStringLiteral("NUpgradeBook")), &QAction::triggered, this,
          &FormMain::NUpgradeBookClick);
  connect(menus_.Item(QStringLiteral("NChangePassword")), &QAction::triggered, this,
          &FormMain::NChangePasswordClick);
}

void FormMain::NUpgradeBookClick() {
  if (!engine_->BookReady()) return;
  if (engine_->Kind() == engine::BookKind::kStrong) {
    hooks_.show_error(SecurityText::tr("当前电子书已是强加密电子书。"));
    return;
  }
  const QString backup =
      QStringFromBytes(engine::NameFromFileName(engine::Engine::BackupPathOf(engine_->BookPath())));
  const QString question = SecurityText::tr(
                               "将当前电子书升级为强加密并保存（未保存的改动一并保存）？\n"
                               "原经典加密文件将保留为 %1。")
                               .arg(backup);
  if (!hooks_.ask_yes_no(question, SecurityText::tr("询问"))) return;
  (void)engine_->UpgradeToStrong();  // the engine reports the outcome
}

void FormMain::NChangePasswordClick() {
  if (!engine_->BookReady()) return;
  std::optional<PasswordChange> change = hooks_.ask_password_change();
  if (!change) return;
  if (change->fresh.isEmpty() &&
      !hooks_.ask_yes_no(SecurityText::tr("新密码为空，电子书将不受任何保护。确定使用空密码吗？"),
                         SecurityText::tr("询问"))) {
    return;
  }
  std::string current = BytesFromQString(change->current);
  std::string fresh = BytesFromQString(change->fresh);
  if (engine_->ChangePassword(current, fresh) == engine::Result::kOk) {
    const QSignalBlocker blocker(c_.edit_key);
    c_.edit_key->setText(change->fresh);
  }
  crypto::Wipe(current);
  crypto::Wipe(fresh);
  change->current.fill(QChar(0));
  change->fresh.fill(QChar(0));
}

}  // namespace vev::app
