/*
 * Runs work on a thread of its own and hands the result back on the window's thread. StartErased
 * records the task and starts its worker; the thread's finished signal leads to Finish, which
 * calls done only if the task is still the running one. Cancel gives the task up at once without
 * waiting, so tasks_ can hold workers that running_ no longer points to. Worker and window share
 * the atomics in TaskControl, which a timer reads for the progress bar.
 */
#include "app/background_task.h"

#include <QCoreApplication>
#include <QProgressBar>
#include <QShortcut>
#include <QStatusBar>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <algorithm>

namespace vev::app {

// Held by unique_ptr, so its address stays put while tasks_ grows or shrinks; the worker and the
// finished handler keep raw pointers to it.
struct BackgroundTasks::Task {
  TaskControl control;
  std::function<void()> done;
  QThread* thread = nullptr;
  TaskLocking locking = TaskLocking::kCommandsAndText;
};

// Stores thousandths, so 3 of 8 gives 375; done beyond total counts as total, and a total of 0
// leaves the last figure.
void TaskControl::Progress(std::uint64_t done, std::uint64_t total) {
  if (total == 0) return;
  permille_.store(static_cast<int>(std::min<std::uint64_t>(done, total) * 1000 / total),
                  std::memory_order_relaxed);
}

BackgroundTasks::BackgroundTasks(QStatusBar& bar, QWidget& window) : QObject(&window) {
  bar_ = new QProgressBar(&bar);
  bar_->setObjectName("TaskProgress");
  bar_->setRange(0, 1000);
  bar_->setFixedWidth(120);
  bar_->setTextVisible(false);
  bar_->setAccessibleName(tr("进度"));
  bar_->hide();
  cancel_button_ = new QToolButton(&bar);
  cancel_button_->setObjectName("TaskCancel");
  cancel_button_->setText(QStringLiteral("✕"));
  cancel_button_->setToolTip(tr("取消"));
  cancel_button_->setAccessibleName(cancel_button_->toolTip());
  cancel_button_->setAutoRaise(true);
  cancel_button_->hide();
  bar.addPermanentWidget(bar_);
  bar.addPermanentWidget(cancel_button_);
  connect(cancel_button_, &QToolButton::clicked, this, &BackgroundTasks::Cancel);

  escape_ = new QShortcut(QKeySequence(Qt::Key_Escape), &window);
  escape_->setContext(Qt::WindowShortcut);
  escape_->setEnabled(false);
  connect(escape_, &QShortcut::activated, this, &BackgroundTasks::Cancel);

  // The worker only stores its progress; the window looks at it a few times a second.
  poll_ = new QTimer(this);
  poll_->setInterval(100);
  connect(poll_, &QTimer::timeout, this, &BackgroundTasks::ShowProgress);
}

// Work that does not look at Cancelled() runs to its end here, and the destructor waits for it. No
// done is called.
BackgroundTasks::~BackgroundTasks() {
  for (const auto& task : tasks_) {
    task->control.cancelled_ = true;
    task->thread->wait();
    delete task->thread;
  }
}

bool BackgroundTasks::StartErased(const QString& label, bool cancellable,
                                  std::function<void(TaskControl&)> work,
                                  std::function<void()> done, TaskLocking locking) {
  if (running_ != nullptr) return false;
  auto task = std::make_unique<Task>();
  Task* raw = task.get();
  raw->done = std::move(done);
  raw->locking = locking;
  raw->thread = QThread::create([raw, work = std::move(work)] { work(raw->control); });
  connect(raw->thread, &QThread::finished, this, [this, raw] { Finish(raw); });
  tasks_.push_back(std::move(task));
  // Set before RunningChanged is emitted, because its listener asks RunningLocking() what to lock.
  running_ = raw;

  bar_->setToolTip(label);
  bar_->setAccessibleDescription(label);
  bar_->setRange(0, 0);
  bar_->show();
  cancel_button_->setVisible(cancellable);
  escape_->setEnabled(cancellable);
  poll_->start();
  emit RunningChanged(true);
  raw->thread->start();
  return true;
}

TaskLocking BackgroundTasks::RunningLocking() const {
  return running_ != nullptr ? running_->locking : TaskLocking::kNone;
}

void BackgroundTasks::Finish(Task* task) {
  const auto it = std::find_if(tasks_.begin(), tasks_.end(),
                               [task](const auto& owned) { return owned.get() == task; });
  if (it == tasks_.end()) return;
  std::unique_ptr<Task> owned = std::move(*it);
  tasks_.erase(it);
  owned->thread->wait();
  owned->thread->deleteLater();
  if (task != running_) return;  // cancelled before it ended: its result is dropped
  // Comes before done, so that the window is unlocked and done may itself start another task.
  EndRunning();
  owned->done();
}

void BackgroundTasks::Cancel() {
  if (running_ == nullptr || !escape_->isEnabled()) return;
  running_->control.cancelled_ = true;
  // Emitted while running_ is still set; listeners see the task as running until EndRunning.
  emit Cancelled();
  EndRunning();
}

void BackgroundTasks::EndRunning() {
  running_ = nullptr;
  poll_->stop();
  bar_->hide();
  cancel_button_->hide();
  escape_->setEnabled(false);
  emit RunningChanged(false);
}

void BackgroundTasks::ShowProgress() {
  if (running_ == nullptr) return;
  const int permille = running_->control.permille_.load(std::memory_order_relaxed);
  if (permille < 0) return;
  // The first figure turns the busy bar, range 0 to 0, into a measured one.
  if (bar_->maximum() == 0) bar_->setRange(0, 1000);
  bar_->setValue(permille);
}

void BackgroundTasks::WaitUntilIdle(bool user_input) {
  const QEventLoop::ProcessEventsFlags flags =
      user_input ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents;
  while (running_ != nullptr) {
    // Delivers the finished signal, whose handler clears running_; without it the loop would not
    // end.
    QCoreApplication::processEvents(flags, 50);
    QThread::msleep(1);
  }
}

}  // namespace vev::app
