#pragma once

#include <QObject>
#include <QString>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

class QProgressBar;
class QShortcut;
class QStatusBar;
class QThread;
class QTimer;
class QToolButton;
class QWidget;

namespace vev::app {

// What a running task shares with the window: the user's cancel and how far the work has come.
// The worker only reads the one and writes the other.
class TaskControl {
 public:
  bool Cancelled() const { return cancelled_.load(std::memory_order_relaxed); }
  // done of total units of work; the status bar shows the fraction.
  void Progress(std::uint64_t done, std::uint64_t total);

 private:
  friend class BackgroundTasks;
  std::atomic<bool> cancelled_{false};
  std::atomic<int> permille_{-1};  // -1: no figure yet, the bar only shows that work goes on
};

// What the window takes while a task runs. kCommands: no command that would conflict with the
// task, but the text of the current record (editor, title and information boxes) stays
// editable; kCommandsAndText: the text is read-only too, for work whose result replaces it.
enum class TaskLocking { kNone, kCommands, kCommandsAndText };

// Runs long work off the window's thread, one task at a time. The work takes its inputs by value
// and touches nothing of the window or the engine; its result comes back on the window's thread,
// where `done` adopts it. While a task runs, the status bar shows a progress bar and, for a task
// that may be cancelled, a ✕ button; Esc does the same. A cancelled task's result is dropped.
class BackgroundTasks : public QObject {
  Q_OBJECT

 public:
  // The progress bar and the ✕ go to the right of bar; Esc is caught anywhere in window.
  BackgroundTasks(QStatusBar& bar, QWidget& window);
  // Cancels a running task and waits for every worker to end.
  ~BackgroundTasks() override;

  bool Running() const { return running_ != nullptr; }

  // Starts work(control) on a worker; done(result) runs on this object's thread when the work
  // ends without being cancelled. False (nothing started) while another task runs. Work on a
  // copy that no command can spoil (a search) passes TaskLocking::kNone: the window then takes
  // every command meanwhile.
  template <typename Result>
  bool Start(const QString& label, bool cancellable, std::function<Result(TaskControl&)> work,
             std::function<void(Result)> done,
             TaskLocking locking = TaskLocking::kCommandsAndText) {
    auto result = std::make_shared<Result>();
    return StartErased(
        label, cancellable,
        [work = std::move(work), result](TaskControl& control) { *result = work(control); },
        [done = std::move(done), result] { done(std::move(*result)); }, locking);
  }
  // What the running task asked the window to lock (kNone when none runs).
  TaskLocking RunningLocking() const;

  // The user's cancel (✕ or Esc); nothing when no cancellable task runs.
  void Cancel();
  // Runs the window's events until no task runs (tests, and quitting with a task on); with
  // user_input false, the user's clicks and keys wait meanwhile.
  void WaitUntilIdle(bool user_input = true);

 signals:
  // A task started (true) or ended, finished or cancelled (false).
  void RunningChanged(bool running);
  // The user cancelled the running task; RunningChanged(false) follows.
  void Cancelled();

 private:
  struct Task;
  bool StartErased(const QString& label, bool cancellable, std::function<void(TaskControl&)> work,
                   std::function<void()> done, TaskLocking locking);
  void Finish(Task* task);
  void EndRunning();
  void ShowProgress();

  QProgressBar* bar_ = nullptr;
  QToolButton* cancel_button_ = nullptr;
  QShortcut* escape_ = nullptr;
  QTimer* poll_ = nullptr;
  Task* running_ = nullptr;
  // Tasks whose worker has not ended yet, the running one and cancelled ones.
  std::vector<std::unique_ptr<Task>> tasks_;
};

}  // namespace vev::app
