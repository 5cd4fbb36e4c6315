/*
 * Covers the window with a password panel while the engine holds the book locked, and takes it
 * away again. The idle timer, the menu and minimizing lead to LockNow, which shows the panel only
 * once the engine reports the lock. UnlockClick passes the password to the engine, alone or with a
 * cipher derived on a worker, and both ways end in AdoptUnlock. An idle interval of 0 means that
 * the countdown is off.
 */
#include "app/auto_lock.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QFrame>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/background_task.h"
#include "app/gbk_text.h"
#include "app/main_menus.h"
#include "app/settings.h"
#include "crypto/secure_bytes.h"
#include "engine/book_cipher.h"
#include "engine/book_session.h"
#include "format/book_layout.h"

namespace vev::app {
namespace {

const QString kIdleKey = QStringLiteral("lock/idle_minutes");
const QString kMinimizeKey = QStringLiteral("lock/on_minimize");
constexpr int kDefaultIdleMinutes = 10;
// One day, 1440 minutes, comes to 86,400,000 ms, which still fits the int that SetIdleMilliseconds
// takes.
constexpr int kMaxIdleMinutes = 24 * 60;

bool IsUserInput(QEvent::Type type) {
  switch (type) {
    case QEvent::KeyPress:
    case QEvent::MouseButtonPress:
    case QEvent::MouseMove:
    case QEvent::Wheel:
      return true;
    default:
      return false;
  }
}

}  // namespace

AutoLock::AutoLock(QMainWindow& window, engine::BookSession& session, const MainMenus& menus)
    : QObject(&window), window_(window), session_(session) {
  panel_ = new QFrame(&window);
  panel_->setObjectName(QStringLiteral("PanelLock"));
  panel_->setAutoFillBackground(true);
  auto* layout = new QVBoxLayout(panel_);
  layout->addStretch();
  auto* heading = new QLabel(tr("电子书已锁定，请输入密码:"), panel_);
  layout->addWidget(heading, 0, Qt::AlignHCenter);
  password_ = new QLineEdit(panel_);
  heading->setBuddy(password_);
  password_->setAccessibleName(tr("密码"));
  password_->setObjectName(QStringLiteral("EditUnlock"));
  password_->setEchoMode(QLineEdit::Password);
  password_->setMaximumWidth(240);
  layout->addWidget(password_, 0, Qt::AlignHCenter);
  message_ = new QLabel(panel_);
  message_->setObjectName(QStringLiteral("LabelUnlockMessage"));
  layout->addWidget(message_, 0, Qt::AlignHCenter);
  auto* unlock = new QPushButton(tr("解锁"), panel_);
  unlock->setObjectName(QStringLiteral("BtnUnlock"));
  layout->addWidget(unlock, 0, Qt::AlignHCenter);
  layout->addStretch();
  panel_->hide();
  connect(unlock, &QPushButton::clicked, this, &AutoLock::UnlockClick);
  connect(password_, &QLineEdit::returnPressed, this, &AutoLock::UnlockClick);

  idle_.setSingleShot(true);
  connect(&idle_, &QTimer::timeout, this, &AutoLock::LockNow);
  SetIdleMilliseconds(AppSettings().Int(kIdleKey, kDefaultIdleMinutes, 0, kMaxIdleMinutes) * 60 *
                      1000);
  on_minimize_ = AppSettings().Bool(kMinimizeKey, false);

  connect(menus.Item(QStringLiteral("NLockNow")), &QAction::triggered, this, &AutoLock::LockNow);
  connect(menus.Item(QStringLiteral("NLockIdle")), &QAction::triggered, this,
          &AutoLock::AskIdleMinutes);
  QAction* minimize = menus.Item(QStringLiteral("NLockOnMinimize"));
  minimize->setCheckable(true);
  // Set before toggled is connected, so that restoring the saved option does not write it back to
  // the settings.
  minimize->setChecked(on_minimize_);
  connect(minimize, &QAction::toggled, this, [this](bool on) {
    on_minimize_ = on;
    AppSettings().Set(kMinimizeKey, on);
  });
  // On the application the filter sees input to every widget, dialogs included, so work in a
  // dialog also puts the lock off.
  qApp->installEventFilter(this);
  window_.installEventFilter(this);
}

bool AutoLock::Locked() const {
  return session_.book.Locked();
}

void AutoLock::SetIdleMilliseconds(int ms) {
  idle_.stop();
  idle_.setInterval(ms);
  // A QTimer started with interval 0 would fire at once, so 0 leaves it stopped; eventFilter and
  // AdoptUnlock test the interval for the same reason.
  if (ms > 0) idle_.start();
}

void AutoLock::LockNow() {
  if (!session_.book.Ready()) return;
  // A change of the book's key keeps the key until its result is adopted; the lock follows.
  if (session_.keys.ReKeying()) {
    // One retry at most is pending, however many calls come in. Each retry goes through LockNow
    // again: a key change lasting 500 ms is looked at after about 200 and 400 ms, and the lock
    // falls at about 600.
    if (!lock_waiting_) {
      lock_waiting_ = true;
      QTimer::singleShot(200, this, [this] {
        // Cleared first, or LockNow could not arm the next retry.
        lock_waiting_ = false;
        LockNow();
      });
    }
    return;
  }
  session_.keys.Lock();
  // The panel stands for a locked book: one the engine did not lock would never go away.
  if (!session_.book.Locked()) return;
  // Sized before it shows, because eventFilter follows window resizes only while the panel is
  // visible.
  PlacePanel();
  panel_->show();
  panel_->raise();
  password_->setFocus();
}

void AutoLock::UnlockClick() {
  if (!session_.book.Locked() || (tasks_ != nullptr && tasks_->Running())) return;
  // The field keeps what was typed until the book opens, so that a slip can be mended.
  std::string password = BytesFromQString(password_->text());
  message_->clear();
  std::string header(session_.book.Lines()[0]);
  const bool strong = format::IsStrongBookHeader(header);
  if (!strong || tasks_ == nullptr) {
    const engine::Result result = session_.keys.Unlock(password);
    crypto::Wipe(password);
    AdoptUnlock(result);
    return;
  }
  // A strong book's key takes a costly derivation: a worker derives it from copies of the
  // password and the header, and the engine adopts the cipher here.
  auto secret = std::make_shared<const crypto::SecureBytes>(password);
  crypto::Wipe(password);
  password_->setEnabled(false);
  // Running() was tested on entry, so Start does not refuse, and the task cannot be cancelled, so
  // the callback that enables the field again is not dropped.
  tasks_->Start<std::shared_ptr<engine::OpenedCipher>>(
      tr("正在解锁..."), false,
      [secret, header = std::move(header)](TaskControl&) {
        // Start makes an empty result before the work runs; a shared pointer can stand empty until
        // the worker fills it.
        return std::make_shared<engine::OpenedCipher>(
            engine::CipherForBook(header, secret->view(), /*allow_costly_key=*/true));
      },
      [this, secret](std::shared_ptr<engine::OpenedCipher> opened) {
        // Enabled before AdoptUnlock, since a disabled field would not take the focus after a
        // wrong password.
        password_->setEnabled(true);
        AdoptUnlock(session_.keys.Unlock(secret->view(), std::move(*opened)));
      },
      TaskLocking::kCommandsAndText);
}

void AutoLock::AdoptUnlock(engine::Result result) {
  if (result != engine::Result::kOk) {
    message_->setText(result == engine::Result::kLocked ? tr("密码不正确，请重新输入。")
                                                        : tr("电子书已损坏，无法解锁。"));
    password_->selectAll();
    password_->setFocus();
    return;
  }
  password_->clear();
  message_->clear();
  panel_->hide();
  // Input does not restart the countdown while the book is locked, so it has to begin afresh here.
  if (idle_.interval() > 0) idle_.start();
}

void AutoLock::PlacePanel() {
  panel_->setGeometry(window_.rect());
}

void AutoLock::AskIdleMinutes() {
  bool ok = false;
  const int minutes =
      QInputDialog::getInt(&window_, tr("自动锁定"), tr("无操作多少分钟后锁定 (0 为不锁定):"),
                           AppSettings().Int(kIdleKey, kDefaultIdleMinutes, 0, kMaxIdleMinutes), 0,
                           kMaxIdleMinutes, 1, &ok);
  if (!ok) return;
  AppSettings().Set(kIdleKey, minutes);
  SetIdleMilliseconds(minutes * 60 * 1000);
}

bool AutoLock::eventFilter(QObject* watched, QEvent* event) {
  // Starting a running timer begins its interval anew: with 10 minutes set, a key at minute 9
  // moves the lock to minute 19.
  if (IsUserInput(event->type()) && idle_.interval() > 0 && !Locked()) idle_.start();
  if (watched == &window_) {
    if (event->type() == QEvent::Resize && panel_->isVisible()) PlacePanel();
    if (event->type() == QEvent::WindowStateChange && on_minimize_ && window_.isMinimized()) {
      LockNow();
    }
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace vev::app
