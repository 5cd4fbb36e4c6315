// Saving the book from the window: a large book is written on a worker while the window shows
// the progress and goes on taking the user's typing, which stays unsaved for the next save.
#include <memory>

#include "app/background_task.h"
#include "app/form_main.h"
#include "app/main_widgets.h"

namespace vev::app {
namespace {

// The book's bytes reach at least limit (counted only that far).
bool LinesReach(const format::Lines& lines, std::size_t limit) {
  std::size_t bytes = 0;
  for (std::string_view line : lines) {
    bytes += line.size() + 2;
    if (bytes >= limit) return true;
  }
  return bytes >= limit;
}

}  // namespace

void FormMain::SaveBook() {
  if (tasks_->Running()) return;
  engine::BookSave save;
  if (engine_->BeginSaveBook(save) != engine::Result::kOk) return;
  WriteSave(std::move(save));
}

// A save that was begun: a large book is written on a worker, a small one here (the outcome is
// the status text).
void FormMain::WriteSave(engine::BookSave save) {
  if (LinesReach(save.job.lines, background_from_bytes_)) {
    WriteInBackground(std::move(save));
    return;
  }
  (void)engine_->WriteSave(std::move(save));
}

// The write runs on a worker; its outcome is adopted here, where a question about a book changed
// on disk is asked, and the answer's write runs on a worker again.
void FormMain::WriteInBackground(engine::BookSave save) {
  auto job = std::make_shared<const engine::BookSave>(std::move(save));
  c_.bar_panels[0]->setText(tr("正在保存..."));
  const bool started = tasks_->Start<engine::BookSaveDone>(
      tr("正在保存..."), false, [job](TaskControl&) { return engine::RunSaveJob(job->job); },
      [this, job](const engine::BookSaveDone& done) {
        engine::SaveStep step = engine_->FinishSaveBook(*job, done);
        if (step.changed_on_disk) step = engine_->AskChangedOnDisk(*job);
        if (step.next) WriteInBackground(std::move(*step.next));
      },
      TaskLocking::kCommands);
  if (started) return;
  // A save begins only while no task runs; should one run after all, the save is written here.
  engine::SaveStep step = engine_->FinishSaveBook(*job, engine::RunSaveJob(job->job));
  if (step.changed_on_disk) step = engine_->AskChangedOnDisk(*job);
  if (step.next) WriteInBackground(std::move(*step.next));
}

// Whatever the user does meanwhile, a save that was begun ends before the window does, and so
// does a change of the book's key with the save that follows it.
void FormMain::WaitForSave() {
  while ((engine_->Saving() || engine_->ReKeying()) && tasks_->Running()) {
    tasks_->WaitUntilIdle(/*user_input=*/false);
  }
}

}  // namespace vev::app
