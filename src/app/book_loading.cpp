// Opening a book from the window: a large book is read on a worker while the window shows the
// progress, and the engine adopts it on the window's thread.
#include <QFileInfo>
#include <QTimer>
#include <memory>

#include "app/background_task.h"
#include "app/form_main.h"
#include "engine/book_read.h"

namespace vev::app {

void FormMain::OpenSelectedBook() {
  const std::string path = engine_->Shelf().ChosenPath();
  const QFileInfo file(PathFromNative(path));
  if (file.size() < static_cast<qint64>(background_from_bytes_)) {
    engine_->SelBook();
    return;
  }
  LoadBookInBackground(path);
}

void FormMain::LoadBookInBackground(const std::string& path) {
  if (tasks_->Running() || engine_->Busy()) return;
  auto request = std::make_shared<engine::BookReadRequest>(engine_->BeginLoadBook(path));
  tasks_->Start<std::shared_ptr<engine::BookRead>>(
      tr("加载资料库..."), false,
      [request](TaskControl& control) {
        return std::make_shared<engine::BookRead>(engine::ReadBook(
            *request, [&control](auto done, auto total) { control.Progress(done, total); }));
      },
      [this](std::shared_ptr<engine::BookRead> read) { AdoptBook(std::move(read)); });
}

void FormMain::AdoptBook(std::shared_ptr<engine::BookRead> read) {
  if (engine_->FinishLoadBook(std::move(*read)) == engine::Result::kOk) engine_->OfferRecovery();
  if (restore_record_after_load_) {
    restore_record_after_load_ = false;
    RestoreLastRecord();
    NoteOpenBook();
  }
}

}  // namespace vev::app
