// The window's commands for the book's protection: new books' cipher, upgrading a classic book
// and changing the password.
#include <QAction>
#include <QCoreApplication>
#include <QSignalBlocker>
#include <QTimer>
#include <memory>

#include "app/auto_lock.h"
#include "app/background_task.h"
#include "app/form_main.h"
#include "app/gbk_text.h"
#include "app/main_widgets.h"
#include "app/password_dialog.h"
#include "app/settings.h"
#include "crypto/secure_bytes.h"
#include "crypto/sodium_box.h"
#include "engine/book_fields.h"
#include "engine/text_rules.h"

namespace vev::app {
namespace {

struct SecurityText {
  Q_DECLARE_TR_FUNCTIONS(BookSecurity)
};

const QString kNewStrongKey = QStringLiteral("book/new_strong");

}  // namespace

void FormMain::BindBookSecurity() {
  auto_lock_ = new AutoLock(*this, *session_, menus_);
  QAction* strong = menus_.Item(QStringLiteral("NNewStrong"));
  strong->setCheckable(true);
  strong->setChecked(AppSettings().Bool(kNewStrongKey, false));
  session_->shelf.SetNewBooksStrong(strong->isChecked());
  connect(strong, &QAction::toggled, this, [this](bool on) {
    session_->shelf.SetNewBooksStrong(on);
    AppSettings().Set(kNewStrongKey, on);
  });
  connect(menus_.Item(QStringLiteral("NUpgradeBook")), &QAction::triggered, this,
          &FormMain::NUpgradeBookClick);
  connect(menus_.Item(QStringLiteral("NChangePassword")), &QAction::triggered, this,
          &FormMain::NChangePasswordClick);
}

void FormMain::NUpgradeBookClick() {
  if (tasks_->Running() || !session_->book.Ready()) return;
  if (KindOf(session_->book) == engine::BookKind::kStrong) {
    hooks_.show_error(SecurityText::tr("当前电子书已是强加密电子书。"));
    return;
  }
  const QString backup = QStringFromBytes(
      engine::NameFromFileName(engine::ClassicCopyPathOf(session_->books.BookPath())));
  const QString question = SecurityText::tr(
                               "将当前电子书升级为强加密并保存（未保存的改动一并保存）？\n"
                               "原经典加密文件将保留为 %1。")
                               .arg(backup);
  if (!hooks_.ask_yes_no(question, SecurityText::tr("询问"))) return;
  // A strong book under the empty password would protect nothing: it gets a password first.
  std::optional<QString> fresh;
  if (session_->book.Password().empty()) {
    fresh =
        hooks_.ask_new_password(SecurityText::tr("当前电子书没有密码，强加密前请为它设置密码。"));
    if (!fresh) return;
  }
  std::string fresh_bytes = fresh ? BytesFromQString(*fresh) : std::string();
  auto rekey = std::make_shared<engine::BookReKey>();
  const engine::Result begun = session_->keys.BeginUpgrade(
      *rekey, fresh ? std::optional<std::string_view>(fresh_bytes) : std::nullopt);
  crypto::Wipe(fresh_bytes);
  if (begun != engine::Result::kOk) return;
  auto key_text = std::make_shared<std::optional<QString>>(std::move(fresh));
  ReKeyInBackground(std::move(rekey), tr("正在升级..."), [this, key_text] {
    if (!*key_text) return;
    const QSignalBlocker blocker(c_.edit_key);
    c_.edit_key->setText(**key_text);
    (*key_text)->fill(QChar(0));
  });
}

// A new book takes the password in force: it is typed once more, or when it is empty the user
// is told so, before anything is written.
bool FormMain::ConfirmNewBookPassword() {
  const std::string_view password = session_->book.Password();
  if (password.empty()) {
    return hooks_.ask_yes_no(SecurityText::tr("当前密码为空，新电子书将不受任何保护。仍要创建吗？"),
                             SecurityText::tr("询问"));
  }
  std::optional<QString> again = hooks_.ask_password_again();
  if (!again) return false;
  std::string typed = BytesFromQString(*again);
  again->fill(QChar(0));
  const bool same = crypto::EqualInConstantTime(typed, password);
  crypto::Wipe(typed);
  if (!same) hooks_.show_error(SecurityText::tr("两次输入的密码不一致，未创建电子书。"));
  return same;
}

void FormMain::NChangePasswordClick() {
  if (tasks_->Running() || !session_->book.Ready()) return;
  std::optional<PasswordChange> change = hooks_.ask_password_change([this](const QString& current) {
    std::string typed = BytesFromQString(current);
    const bool right = session_->keys.IsCurrentPassword(typed);
    crypto::Wipe(typed);
    return right;
  });
  if (!change) return;
  // The new password's text stays only until it is in the key box, or the change is dropped.
  auto fresh_text =
      std::shared_ptr<QString>(new QString(std::move(change->fresh)), [](QString* text) {
        text->fill(QChar(0));
        delete text;
      });
  if (fresh_text->isEmpty() &&
      !hooks_.ask_yes_no(SecurityText::tr("新密码为空，电子书将不受任何保护。确定使用空密码吗？"),
                         SecurityText::tr("询问"))) {
    change->current.fill(QChar(0));
    return;
  }
  std::string current = BytesFromQString(change->current);
  std::string fresh = BytesFromQString(*fresh_text);
  auto rekey = std::make_shared<engine::BookReKey>();
  const engine::Result begun = session_->keys.BeginChangePassword(current, fresh, *rekey);
  crypto::Wipe(current);
  crypto::Wipe(fresh);
  change->current.fill(QChar(0));
  if (begun != engine::Result::kOk) return;
  ReKeyInBackground(std::move(rekey), tr("正在修改密码..."), [this, fresh_text] {
    const QSignalBlocker blocker(c_.edit_key);
    c_.edit_key->setText(*fresh_text);
  });
}

// The key derivations and the re-enciphering run on a worker while the record's text stays
// read-only, so nothing typed meanwhile could be lost; the new book is adopted and saved here.
// Esc or ✕ drops the work and leaves the book as it was.
void FormMain::ReKeyInBackground(std::shared_ptr<engine::BookReKey> rekey, const QString& label,
                                 std::function<void()> adopted) {
  c_.bar_panels[kStatusCell]->setText(label);
  const bool started = tasks_->Start<engine::ReKeyDone>(
      label, true,
      [rekey](TaskControl& control) {
        return engine::RunReKey(rekey->job, [&control](auto done, auto total) {
          control.Progress(done, total);
          return !control.Cancelled();
        });
      },
      [this, rekey, adopted = std::move(adopted)](engine::ReKeyDone done) {
        AdoptReKey(rekey, std::make_shared<engine::ReKeyDone>(std::move(done)), adopted);
      },
      TaskLocking::kCommandsAndText);
  if (!started) session_->keys.CancelReKey();
}

void FormMain::AdoptReKey(std::shared_ptr<engine::BookReKey> rekey,
                          std::shared_ptr<engine::ReKeyDone> done, std::function<void()> adopted) {
  engine::BookSave save;
  if (session_->keys.FinishReKey(*rekey, std::move(*done), save) != engine::Result::kOk) return;
  adopted();
  WriteSave(std::move(save));
}

}  // namespace vev::app
