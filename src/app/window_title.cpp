// The window's title names the open book and, with a leading "*", says that something is not
// saved yet, as editors do.
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTimer>

#include "app/form_main.h"
#include "app/gbk_text.h"
#include "app/main_widgets.h"
#include "app/window_port_impl.h"
#include "engine/text_rules.h"

namespace vev::app {

void FormMain::BindWindowTitle() {
  port_->state_shown = [this] { ScheduleWindowTitle(); };
  for (QLineEdit* box :
       {static_cast<QLineEdit*>(c_.edit_cap), static_cast<QLineEdit*>(c_.edit_info)}) {
    connect(box, &QLineEdit::textChanged, this, &FormMain::ScheduleWindowTitle);
  }
  connect(c_.memo_source, &QPlainTextEdit::textChanged, this, &FormMain::ScheduleWindowTitle);
  connect(c_.memo_source->document(), &QTextDocument::modificationChanged, this,
          &FormMain::ScheduleWindowTitle);
}

// Once the event that changed something has been handled in full, the engine included.
void FormMain::ScheduleWindowTitle() {
  if (window_title_due_) return;
  window_title_due_ = true;
  QTimer::singleShot(0, this, [this] {
    window_title_due_ = false;
    ShowWindowTitle();
  });
}

void FormMain::ShowWindowTitle() {
  QString title = tr("VELTRAX加密文本资料浏览器");
  const std::string& path = session_->books.BookPath();
  if (!path.empty() && (session_->book.Ready() || session_->book.Locked())) {
    const QString book = QStringFromBytes(engine::NameFromFileName(engine::FileStem(path)));
    title = book + QStringLiteral(" — ") + title;
  }
  if (session_->backups.ViewingBackup()) {
    const std::string& backup = session_->backups.ViewedBackup();
    title += QStringLiteral(" - ") +
             tr("备份 %1 (只读)").arg(PathFromNative(backup.substr(backup.rfind('/') + 1)));
  }
  if (session_->saving.HasUnsavedChanges()) title.prepend(QLatin1Char('*'));
  if (title != windowTitle()) setWindowTitle(title);
}

}  // namespace vev::app
