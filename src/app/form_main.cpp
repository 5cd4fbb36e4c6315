#include "app/form_main.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QScreen>
#include <QTimer>
#include <functional>

#include "app/background_task.h"
#include "app/file_drop.h"
#include "app/font_setup.h"
#include "app/form_about.h"
#include "app/gbk_text.h"
#include "app/main_widgets.h"
#include "app/title_filter.h"
#include "app/tray_icon.h"

namespace vev::app {
namespace {

// Runs an action once a widget has painted itself, or after a while if it is never painted (a
// window started hidden).
class AfterFirstPaint : public QObject {
 public:
  AfterFirstPaint(QWidget* watched, std::function<void()> action)
      : QObject(watched), action_(std::move(action)) {
    watched->installEventFilter(this);
    QTimer::singleShot(kLatestMs, this, [this] { Run(); });
  }

 protected:
  bool eventFilter(QObject* /*watched*/, QEvent* event) override {
    // Queued, so that the paint and the frame it finishes come first.
    if (event->type() == QEvent::Paint) QTimer::singleShot(0, this, [this] { Run(); });
    return false;
  }

 private:
  static constexpr int kLatestMs = 500;

  void Run() {
    if (!action_) return;
    const std::function<void()> action = std::move(action_);
    action_ = nullptr;
    deleteLater();
    action();
  }

  std::function<void()> action_;
};

}  // namespace

FormMain::FormMain(const QString& book_folder, const QString& start_book, QWidget* parent)
    : FormMain(book_folder, start_book, StartOpen::kAtOnce, parent) {}

FormMain::FormMain(const QString& book_folder, const QString& start_book, StartOpen start_open,
                   QWidget* parent)
    : QMainWindow(parent) {
  setObjectName("FormMain");
  setWindowTitle(tr("VELTRAX加密文本资料浏览器"));
  setWindowFlag(Qt::WindowStaysOnTopHint);
  setWindowIcon(AppIcon());
  setFont(DesignFont(QStringLiteral("MS Sans Serif"), 11));
  c_ = BuildMainLayout(*this);
  menus_ = BuildMenus(*this);
  hooks_ = DialogHooks::Defaults(this, book_folder);
  port_ = std::make_unique<MainWindowPort>(c_, hooks_);
  session_ = std::make_unique<engine::BookSession>(*port_);
  tray_ = new TrayIcon(*menus_.pop_tray, windowIcon(), windowTitle(), this);
  BindViewEvents();
  BindCommands();
  BindOpenBook();
  BindBackgroundTasks();
  BindFind();
  SetTabOrder();
  BindSafetyNets();
  BindExports();
  BindWindowTitle();
  FormCreate(book_folder, start_book, start_open);
}

FormMain::~FormMain() {
  // The list empties itself as the children go, after this window's members have gone.
  c_.list_cap->model()->disconnect(this);
  // The filter asks this window for the find options; it must not outlive the window's members.
  c_.list_cap->model()->disconnect(title_filter_);
}

QString FormMain::StatusText(int panel) const {
  return c_.bar_panels.at(static_cast<std::size_t>(panel))->text();
}

void FormMain::FormCreate(const QString& book_folder, const QString& start_book,
                          StartOpen start_open) {
  resize(610, 427);
  CentreOnScreen();
  tray_->Add();
  setAcceptDrops(true);
  menus_.Item("NRestore")->setVisible(false);
  menus_.Item("NMinimize")->setVisible(true);
  RestoreViewSettings();
  const bool at_once = start_open == StartOpen::kAtOnce;
  session_->books.Startup(NativePath(book_folder), BytesFromQString(c_.edit_key->text()),
                          NativePath(QFileInfo(start_book).fileName()), at_once);
  if (at_once) {
    RestoreLastRecord();
    NoteOpenBook();
  } else if (session_->shelf.ChosenRow() >= 0) {
    restore_record_after_load_ = true;
    // Read once the window is drawn: on two cores the read of a large book would hold back its
    // first frame.
    new AfterFirstPaint(c_.memo_source->viewport(),
                        [this] { LoadBookInBackground(session_->shelf.ChosenPath()); });
  }
}

void FormMain::CentreOnScreen() {
  const QScreen* screen = this->screen();
  if (screen == nullptr) return;
  const QRect area = screen->geometry();
  // Each term halved before the subtraction, as integers.
  move(area.x() + area.width() / 2 - kDesignOuterWidth / 2,
       area.y() + area.height() / 2 - kDesignOuterHeight / 2);
}

bool FormMain::MayDropChanges() {
  WaitForSave();
  // The question is about the book itself, never a backup viewed in its place.
  session_->backups.CloseBackupView();
  if (!session_->saving.HasUnsavedChanges()) return true;
  switch (hooks_.ask_unsaved()) {
    case UnsavedAnswer::kSave:
      // A book changed on disk asks again; reloading or a copy leaves nothing unsaved either.
      if (tasks_->Running()) {
        (void)session_->saving.SaveBook();
      } else {
        SaveBook();
        WaitForSave();
      }
      return !session_->saving.HasUnsavedChanges();
    case UnsavedAnswer::kDiscard:
      session_->recovery.RemoveRecoveryFile();
      return true;
    case UnsavedAnswer::kCancel:
      return false;
  }
  return false;
}

void FormMain::FormClose() {
  SaveSettings();
  tray_->Remove();
  for (FormAbout* about : findChildren<FormAbout*>()) about->close();
}

void FormMain::closeEvent(QCloseEvent* event) {
  if (!MayDropChanges()) {
    event->ignore();
    return;
  }
  FormClose();
  event->accept();
}

void FormMain::NQuitClick() {
  if (!MayDropChanges()) return;
  // Leaving without the close handler must neither forget the settings nor leave a stale icon.
  SaveSettings();
  tray_->Remove();
  QCoreApplication::quit();
}

void FormMain::changeEvent(QEvent* event) {
  QMainWindow::changeEvent(event);
  // Back from another program, which may have changed the book.
  if (event->type() == QEvent::ActivationChange && isActiveWindow()) {
    // A reloaded book whose header now asks for a costly key is asked about again.
    if (session_->saving.ReloadDue()) {
      ReloadInBackground();
    } else {
      session_->saving.CheckBookOnDisk();
    }
  }
  if (event->type() != QEvent::WindowStateChange) return;
  const bool minimized = isMinimized();
  menus_.Item("NRestore")->setVisible(minimized);
  menus_.Item("NMinimize")->setVisible(!minimized);
}

void FormMain::dragEnterEvent(QDragEnterEvent* event) {
  if (CarriesFileNames(event->mimeData())) event->acceptProposedAction();
}

void FormMain::dropEvent(QDropEvent* event) {
  WMDropFiles(DroppedPaths(*event->mimeData()));
  event->acceptProposedAction();
}

}  // namespace vev::app
