// Long work of the window run by its background tasks: the window stays responsive, shows the
// progress in the status bar and takes no conflicting command until the work is done.
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTextDocument>
#include <memory>

#include "app/auto_lock.h"
#include "app/background_task.h"
#include "app/editor_fill.h"
#include "app/editor_positions.h"
#include "app/form_main.h"
#include "app/gbk_text.h"
#include "app/main_menus.h"
#include "app/main_widgets.h"
#include "app/text_commands.h"
#include "app/tray_icon.h"

namespace vev::app {

void FormMain::BindBackgroundTasks() {
  tasks_ = new BackgroundTasks(*c_.bar_info, *this);
  auto_lock_->UseTasks(tasks_);
  connect(tasks_, &BackgroundTasks::RunningChanged, this, [this](bool running) {
    const TaskLocking locking = tasks_->RunningLocking();
    if (running && locking != TaskLocking::kNone) {
      task_lock_.Lock(c_, menus_, locking == TaskLocking::kCommands);
      menus_.pop_tray->setEnabled(false);
    } else if (!running) {
      task_lock_.Release();
      menus_.pop_tray->setEnabled(true);
    }
  });
  connect(tasks_, &BackgroundTasks::Cancelled, this, [this] {
    if (waiting_for_lock_) return;  // the save says itself that it stopped
    if (session_->keys.ReKeying()) {
      session_->keys.CancelReKey();  // its status text says that the book is unchanged
      return;
    }
    c_.bar_panels[kStatusCell]->setText(tr("已取消，文本未作改动!"));
  });
}

// The editor's text and the title box converted together; a long text off the window's thread.
// A cancelled or failed conversion leaves both as they were.
void FormMain::ConvertWholeRecord(text::Conversion convert, const QString& name) {
  if (tasks_->Running()) return;
  const QString done = tr("%1完成!").arg(PlainCaption(name));
  FinishFill(*c_.memo_source);
  const QTextDocument& document = *c_.memo_source->document();
  if (static_cast<std::size_t>(document.characterCount()) * 2 < background_from_bytes_) {
    const std::string before = EditorBytes(*c_.memo_source);
    if (!ConvertRecord(*c_.memo_source, *c_.edit_cap, convert)) {
      ReportConversionFailure(convert, before, BytesFromQString(c_.edit_cap->text()));
      return;
    }
    session_->records.CommitTitleEdit();
    c_.bar_panels[kStatusCell]->setText(done);
    return;
  }
  // Only the document's raw text is taken here; the worker makes its bytes and converts them, and
  // the converted text goes into the editor in pieces.
  struct Converted {
    std::optional<std::string> text;
    std::optional<std::string> title;
    bool changed = false;  // the conversion changed the text
  };
  auto raw = std::make_shared<const QString>(document.toRawText());
  const std::string title = BytesFromQString(c_.edit_cap->text());
  const int record = session_->records.CurIndex();
  c_.bar_panels[kStatusCell]->setText(tr("正在转换..."));
  tasks_->Start<Converted>(
      tr("正在转换..."), true,
      [raw, title, convert](TaskControl& control) {
        Converted out;
        const std::string before = BytesOfRawText(*raw);
        out.text = text::ConvertInPieces(before, convert, [&control](auto done, auto total) {
          control.Progress(done, total);
          return !control.Cancelled();
        });
        if (!out.text) return out;
        out.title = convert(title);
        out.changed = *out.text != before;
        return out;
      },
      [this, raw, title, record, convert, done](Converted out) {
        if (!out.text || !out.title) {
          ReportConversionFailure(convert, BytesOfRawText(*raw), title);
          return;
        }
        if (session_->records.CurIndex() != record) return;
        // An edit made meanwhile (the editor's own menu stays open to it) is never overwritten.
        if (c_.memo_source->document()->toRawText() != *raw) {
          c_.bar_panels[kStatusCell]->setText(tr("文本在转换时已改动，未转换!"));
          return;
        }
        c_.bar_panels[kStatusCell]->setText(QString());
        if (out.changed) FillEditor(*c_.memo_source, std::move(*out.text));
        c_.edit_cap->setText(QStringFromBytes(*out.title));
        session_->records.CommitTitleEdit();
        c_.bar_panels[kStatusCell]->setText(done);
      });
}

}  // namespace vev::app
