// Opening a book from the window: a large book, and any strong one (whose key takes a costly
// derivation), is read on a worker while the window shows the progress, and the engine adopts it
// on the window's thread; so are reloads, backups and new strong books. A book whose header asks
// for a key far costlier than the program's own is opened only when the user agrees.
#include <QFile>
#include <QFileInfo>
#include <QTimer>
#include <memory>

#include "app/background_task.h"
#include "app/engine_texts.h"
#include "app/form_main.h"
#include "app/gbk_text.h"
#include "app/main_widgets.h"
#include "engine/book_read.h"
#include "engine/status_texts.h"
#include "format/book_layout.h"

namespace vev::app {
namespace {

// The book file's first line (its header), as far as a header may reach.
std::string HeaderOf(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  return file.readLine(64 * 1024).toStdString();
}

}  // namespace

void FormMain::OpenSelectedBook() {
  const std::string path = session_->shelf.ChosenPath();
  const QString native = PathFromNative(path);
  const QFileInfo file(native);
  const bool strong = format::IsStrongBookHeader(HeaderOf(native));
  if (!strong && file.size() < static_cast<qint64>(background_from_bytes_)) {
    session_->books.SelBook();
    return;
  }
  LoadBookInBackground(path);
}

// A book just refused because its header asks for a costly key: the user is asked (no is the
// default and opens nothing), and on yes it is read again on a worker with that cost allowed.
bool FormMain::OfferCostlyKey() {
  const format::Lines& lines = session_->book.Lines();
  if (session_->book.Ready() || lines.empty()) return false;
  const std::optional<engine::KeyCost> cost = engine::CostlyKeyOf(lines[0]);
  if (!cost || tasks_->Running()) return false;
  const QString question = TranslateEngineText(QString::fromUtf8(engine::texts::kCostlyKeyQuestion))
                               .arg(qRound(cost->seconds))
                               .arg(cost->megabytes);
  if (!hooks_.ask_costly_key(question)) return false;
  LoadBookInBackground(session_->books.BookPath(), /*allow_costly_key=*/true);
  return true;
}

void FormMain::LoadBookInBackground(const std::string& path, bool allow_costly_key) {
  if (tasks_->Running() || session_->state.Busy()) return;
  // The request takes the permission by value; later reads (a reload) ask again.
  session_->books.AllowCostlyKey(allow_costly_key);
  auto request = std::make_shared<engine::BookReadRequest>(session_->books.BeginLoadBook(path));
  session_->books.AllowCostlyKey(false);
  tasks_->Start<std::shared_ptr<engine::BookRead>>(
      tr("加载资料库..."), false,
      [request](TaskControl& control) {
        auto read = std::make_shared<engine::BookRead>(engine::ReadBook(
            *request, [&control](auto done, auto total) { control.Progress(done, total); }));
        engine::OpenFirstText(*read);
        return read;
      },
      [this](std::shared_ptr<engine::BookRead> read) { AdoptBook(std::move(read)); });
}

void FormMain::AdoptBook(std::shared_ptr<engine::BookRead> read) {
  const engine::Result loaded = session_->books.FinishLoadBook(std::move(*read));
  if (loaded == engine::Result::kCostlyKey) {
    if (!OfferCostlyKey()) restore_record_after_load_ = false;
    return;
  }
  if (loaded == engine::Result::kOk) session_->recovery.OfferRecovery();
  if (restore_record_after_load_) {
    restore_record_after_load_ = false;
    RestoreLastRecord();
    NoteOpenBook();
  }
}

// Back from another program that changed the book: read again on a worker, the record current
// before shown again.
void FormMain::ReloadInBackground() {
  if (tasks_->Running() || !session_->saving.ReloadDue()) return;
  auto request = std::make_shared<engine::BookReadRequest>(session_->saving.BeginReload());
  tasks_->Start<std::shared_ptr<engine::BookRead>>(
      tr("加载资料库..."), false,
      [request](TaskControl& control) {
        return std::make_shared<engine::BookRead>(engine::ReadBook(
            *request, [&control](auto done, auto total) { control.Progress(done, total); }));
      },
      [this](std::shared_ptr<engine::BookRead> read) {
        const engine::Result reloaded = session_->saving.FinishReload(std::move(*read));
        if (reloaded == engine::Result::kCostlyKey) {
          OfferCostlyKey();
        } else if (reloaded == engine::Result::kOk) {
          c_.bar_panels[kStatusCell]->setText(
              TranslateEngineText(QString::fromUtf8(engine::texts::kReloaded)));
        }
      });
}

// A new strong book's key takes a costly derivation: the book is written on a worker and opened
// with the key derived there.
void FormMain::CreateBookInBackground(engine::NewBookJob job) {
  auto shared = std::make_shared<engine::NewBookJob>(std::move(job));
  tasks_->Start<std::shared_ptr<engine::NewBookDone>>(
      tr("正在创建电子书…"), false,
      [shared](TaskControl&) {
        return std::make_shared<engine::NewBookDone>(engine::WriteNewBook(*shared));
      },
      [this, shared](std::shared_ptr<engine::NewBookDone> done) {
        (void)session_->books.FinishNewBook(*shared, std::move(*done));
      });
}

// A backup is read, and its key derived when it was saved under another, on a worker; one saved
// before a password change asks for its own password and is read again.
void FormMain::OpenBackupInBackground(std::string path, std::optional<QString> password) {
  if (tasks_->Running()) return;
  auto request = std::make_shared<engine::BookReadRequest>();
  const std::optional<std::string> bytes =
      password ? std::optional<std::string>(BytesFromQString(*password)) : std::nullopt;
  if (session_->backups.BeginOpenBackup(path, bytes, *request) != engine::Result::kOk) return;
  tasks_->Start<std::shared_ptr<engine::BookRead>>(
      tr("加载资料库..."), false,
      [request](TaskControl& control) {
        return std::make_shared<engine::BookRead>(engine::ReadBook(
            *request, [&control](auto done, auto total) { control.Progress(done, total); }));
      },
      [this, request, asked = password.has_value()](std::shared_ptr<engine::BookRead> read) {
        if (session_->backups.FinishOpenBackup(*request, std::move(*read)) !=
                engine::Result::kLocked ||
            asked) {
          return;
        }
        const std::string& path = request->path;
        const std::optional<QString> given =
            hooks_.ask_backup_password(PathFromNative(path.substr(path.rfind('/') + 1)));
        if (given) OpenBackupInBackground(path, given);
      });
}

}  // namespace vev::app
