#pragma once

#include <QObject>
#include <QTimer>

class QFrame;
class QLabel;
class QLineEdit;
class QMainWindow;

namespace vev::engine {
struct BookSession;
enum class Result;
}  // namespace vev::engine

namespace vev::app {

struct MainMenus;
class BackgroundTasks;

// Locks the open book after a quiet time, and optionally when the window is minimized: the
// engine wipes the key and every deciphered text, and a password box with 解锁 covers the
// window until the right password is given. Options live in the settings.
class AutoLock : public QObject {
  Q_OBJECT

 public:
  AutoLock(QMainWindow& window, engine::BookSession& session, const MainMenus& menus);

  void LockNow();
  // Where a strong book's key is derived when unlocking, off the window's thread.
  void UseTasks(BackgroundTasks* tasks) { tasks_ = tasks; }
  // Tries the password in the unlock box.
  void UnlockClick();
  bool Locked() const;
  // Quiet time before locking; 0 switches it off.
  void SetIdleMilliseconds(int ms);
  QFrame* Panel() const { return panel_; }
  QLineEdit* PasswordBox() const { return password_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void AdoptUnlock(engine::Result result);
  void PlacePanel();
  void AskIdleMinutes();

  QMainWindow& window_;
  engine::BookSession& session_;
  BackgroundTasks* tasks_ = nullptr;
  QTimer idle_;
  QFrame* panel_ = nullptr;
  QLineEdit* password_ = nullptr;
  QLabel* message_ = nullptr;  // why the book stays locked
  bool on_minimize_ = false;
  bool lock_waiting_ = false;
};

}  // namespace vev::app
