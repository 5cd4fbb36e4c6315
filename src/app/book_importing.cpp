// Importing text files from the window (the record menu and drops): large files are read,
// decoded and enciphered on a worker, which Esc or ✕ cancels leaving the book as it was; the
// records are appended on the window's thread.
#include <QFileInfo>
#include <QTimer>

#include "app/background_task.h"
#include "app/form_main.h"
#include "app/gbk_text.h"
#include "app/main_widgets.h"

namespace vev::app {
namespace {

qint64 TotalSize(const std::vector<std::string>& paths) {
  qint64 total = 0;
  for (const std::string& path : paths) total += QFileInfo(PathFromNative(path)).size();
  return total;
}

}  // namespace

void FormMain::NInsSourceClick() {
  if (tasks_->Running() || session_->state.Busy() || !session_->book.Ready()) return;
  std::vector<std::string> paths = port_->AskTextFilesToImport();
  ImportTextFiles(std::move(paths), port_->ImportEncodingChoice());
}

// Every dropped path goes to the import, which takes each text file and names what it skips
// (folders, files it cannot read, files that are no text) in one message.
void FormMain::WMDropFiles(const QStringList& paths) {
  if (paths.isEmpty() || tasks_->Running()) return;
  std::vector<std::string> files;
  for (const QString& path : paths) files.push_back(NativePath(path));
  ImportTextFiles(std::move(files), text::EncodingChoice::kAuto);
}

void FormMain::ImportTextFiles(std::vector<std::string> paths, text::EncodingChoice encoding) {
  if (paths.empty()) return;
  if (TotalSize(paths) < static_cast<qint64>(background_from_bytes_)) {
    (void)session_->transfer.ImportTextFiles(std::move(paths), encoding);
    return;
  }
  auto request = std::make_shared<engine::TextImportRequest>();
  if (session_->transfer.BeginImport(std::move(paths), encoding, *request) != engine::Result::kOk)
    return;
  c_.bar_panels[kStatusCell]->setText(tr("正在导入..."));
  tasks_->Start<std::optional<engine::TextImports>>(
      tr("正在导入..."), true,
      [request](TaskControl& control) {
        return engine::ReadTextImports(*request, [&control](auto done, auto total) {
          control.Progress(done, total);
          return !control.Cancelled();
        });
      },
      [this](std::optional<engine::TextImports> imports) {
        if (imports) AdoptImports(std::make_shared<engine::TextImports>(std::move(*imports)));
      },
      TaskLocking::kCommands);
}

// The book may have been locked meanwhile; the records are appended once it is unlocked.
void FormMain::AdoptImports(std::shared_ptr<engine::TextImports> imports) {
  if (session_->book.Locked()) {
    QTimer::singleShot(10, this, [this, imports] { AdoptImports(imports); });
    return;
  }
  c_.bar_panels[kStatusCell]->setText(QString());
  (void)session_->transfer.FinishImport(std::move(*imports));
}

}  // namespace vev::app
