// Saving the book from the window: a large book is written on a worker while the window shows
// the progress and goes on taking the user's typing, which stays unsaved for the next save. The
// window never waits for the book's lock on its own thread: when another program holds it, a
// worker waits while the status says so, and the user may stop waiting (Esc or ✕), which leaves
// the changes unsaved.
#include <QMetaObject>
#include <QPlainTextEdit>
#include <QTextDocument>
#include <chrono>
#include <memory>

#include "app/background_task.h"
#include "app/form_main.h"
#include "app/main_widgets.h"
#include "engine/book_lock.h"

namespace vev::app {
namespace {

// How long a save waits for another program before it gives up on its own.
constexpr std::chrono::minutes kLockPatience{10};

// The bytes a save writes reach at least limit (its lines counted only that far), the editor's
// text, when it is to be sealed in, counted at two bytes a character.
bool SaveReaches(const engine::BookSave& save, const QPlainTextEdit& editor, std::size_t limit) {
  std::size_t bytes =
      save.pending ? static_cast<std::size_t>(editor.document()->characterCount()) * 2 : 0;
  if (bytes >= limit) return true;
  for (std::string_view line : save.job.lines) {
    bytes += line.size() + 2;
    if (bytes >= limit) return true;
  }
  return bytes >= limit;
}

}  // namespace

void FormMain::SaveBook() {
  if (tasks_->Running()) return;
  engine::BookSave save;
  if (session_->saving.BeginSaveBook(save) != engine::Result::kOk) return;
  WriteSave(std::move(save));
}

// A save that was begun: the lock is tried without waiting, then the book written.
void FormMain::WriteSave(engine::BookSave save) {
  auto lock = std::make_shared<engine::BookLock>();
  if (!save.job.as_new && !save.job.lock_held) *lock = engine::BookLock::TryAcquire(save.job.path);
  if (lock->Busy()) {
    WaitForLock(std::move(save));
    return;
  }
  WriteUnderLock(std::move(save), std::move(lock));
}

// A large book is written on a worker, a small one here; the outcome is adopted here, where a
// question about a book changed on disk is asked, and the answer's write is a save again.
void FormMain::WriteUnderLock(engine::BookSave save, std::shared_ptr<const engine::BookLock> lock) {
  // The worker seals the editor's text into the job's lines; the window reads them only once
  // the worker is done.
  auto job = std::make_shared<engine::BookSave>(std::move(save));
  auto adopt = [this, job, lock](const engine::BookSaveDone& done) {
    engine::SaveStep step = session_->saving.FinishSaveBook(*job, done);
    if (step.changed_on_disk) step = session_->saving.AskChangedOnDisk(*job);
    if (!step.next) return;
    // The answer's write over the same book (a merge, an overwrite) goes under the lock held
    // here: taking it again would wait for this very save.
    if (!job->job.as_new && step.next->job.path == job->job.path) {
      WriteUnderLock(std::move(*step.next), lock);
    } else {
      WriteSave(std::move(*step.next));
    }
  };
  auto write = [job, lock] { return engine::RunSave(*job, *lock); };
  if (!SaveReaches(*job, *c_.memo_source, background_from_bytes_)) {
    adopt(write());
    return;
  }
  c_.bar_panels[kStatusCell]->setText(tr("正在保存..."));
  const bool started = tasks_->Start<engine::BookSaveDone>(
      tr("正在保存..."), false, [write](TaskControl&) { return write(); }, adopt,
      TaskLocking::kCommands);
  // A save begins only while no task runs; should one run after all, the save is written here.
  if (!started) adopt(write());
}

// Another program holds the book: a worker waits for it while the status names the holder.
// Stopping the wait, or waiting too long, leaves the book as it was and the changes unsaved.
void FormMain::WaitForLock(engine::BookSave save) {
  auto job = std::make_shared<const engine::BookSave>(std::move(save));
  const std::string holder = engine::LockHolder(job->job.path);
  QString text = tr("正在等待其他程序释放电子书…");
  if (!holder.empty()) text += QStringLiteral(" (%1)").arg(QString::fromStdString(holder));
  c_.bar_panels[kStatusCell]->setText(text);
  auto gave_up = [this, job] {
    waiting_for_lock_ = false;
    (void)session_->saving.FinishSaveBook(*job,
                                          {engine::BookStore::SaveOutcome::kLockBusy, {}, {}});
  };
  auto on_cancel = std::make_shared<QMetaObject::Connection>();
  *on_cancel = connect(tasks_, &BackgroundTasks::Cancelled, this, [on_cancel, gave_up] {
    QObject::disconnect(*on_cancel);
    gave_up();
  });
  waiting_for_lock_ = tasks_->Start<std::shared_ptr<engine::BookLock>>(
      text, true,
      [path = job->job.path](TaskControl& control) {
        engine::LockWait wait;
        wait.timeout = kLockPatience;
        wait.cancelled = [&control] { return control.Cancelled(); };
        return std::make_shared<engine::BookLock>(engine::BookLock::AcquireWithin(path, wait));
      },
      [this, job, on_cancel, gave_up](std::shared_ptr<engine::BookLock> lock) {
        QObject::disconnect(*on_cancel);
        if (lock->Busy()) {
          gave_up();
          return;
        }
        waiting_for_lock_ = false;
        WriteUnderLock(*job, std::move(lock));
      },
      TaskLocking::kCommands);
  if (!waiting_for_lock_) {
    QObject::disconnect(*on_cancel);
    gave_up();
  }
}

// Whatever the user does meanwhile, a save that was begun ends before the window does, and so
// does a change of the book's key with the save that follows it. While a save waits for another
// program, the user may stop it (Esc) here too.
void FormMain::WaitForSave() {
  while ((session_->saving.Saving() || session_->keys.ReKeying()) && tasks_->Running()) {
    tasks_->WaitUntilIdle(/*user_input=*/waiting_for_lock_);
  }
}

}  // namespace vev::app
