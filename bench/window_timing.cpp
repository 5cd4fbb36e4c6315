// How soon a window is on screen and shows its text, in milliseconds from the program's start:
//   bench_window_timing bare TEXT_FILE     a bare Qt window, setPlainText of the file's text
//   bench_window_timing veltrax FOLDER     our window over a book folder, its first record
// Prints "mapped MS" when the window is first exposed and "text MS" when the editor has painted
// a non-empty text, then quits; the bare window also prints "set MS", the time setPlainText took.
// Run it on a real or virtual screen (xvfb-run).
// How long a command holds the window once the first record is shown:
//   bench_window_timing save FOLDER             a change typed, then the book saved
//   bench_window_timing import FOLDER TEXT_FILE the text file dropped on the window
//   bench_window_timing convert FOLDER          the record converted to traditional characters
//   bench_window_timing show FOLDER             from the window on screen until the first record's
//                                               text is all in the editor
// The commands run once the first record's text is all in. With VEV_TIMING_PAUSES set, every
// pause over 20 ms is printed too ("pause MS at MS_SINCE_START").
// Prints "held MS", the longest time the window's event loop went without turning while the
// command ran, and "done MS", the time the command took.
#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPlainTextEdit>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>

#include "app/background_task.h"
#include "app/editor_fill.h"
#include "app/form_main.h"
#include "app/heap_tuning.h"
#include "app/main_menus.h"
#include "app/main_widgets.h"

namespace {

QElapsedTimer clock_since_start;

// Reports the first paint of the editor's viewport with text in it, then quits.
class PaintWatch : public QObject {
 public:
  explicit PaintWatch(QPlainTextEdit& editor, std::function<void()> shown = {},
                      std::function<void()> mapped = {})
      : editor_(editor), shown_(std::move(shown)), mapped_then_(std::move(mapped)) {
    editor.viewport()->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint) {
      if (!mapped_) {
        mapped_ = true;
        std::printf("mapped %lld\n", static_cast<long long>(clock_since_start.elapsed()));
        if (mapped_then_) {
          QTimer::singleShot(0, qApp, mapped_then_);
          return QObject::eventFilter(watched, event);
        }
      }
      if (!editor_.document()->isEmpty() && !shown_seen_) {
        shown_seen_ = true;
        std::printf("text %lld\n", static_cast<long long>(clock_since_start.elapsed()));
        std::fflush(stdout);
        if (shown_) {
          QTimer::singleShot(0, qApp, shown_);
        } else {
          QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        }
      }
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  QPlainTextEdit& editor_;
  std::function<void()> shown_;
  std::function<void()> mapped_then_;
  bool mapped_ = false;
  bool shown_seen_ = false;
};

// Runs command, then watches the event loop turn every millisecond until the window's tasks are
// idle and the editor holds its whole text, and prints the longest pause between two turns and
// the time it all took.
class HoldWatch : public QObject {
 public:
  HoldWatch(
      vev::app::FormMain& window, std::function<void()> command,
      std::function<bool()> done = [] { return true; })
      : window_(window), command_(std::move(command)), done_(std::move(done)) {}

  void Start() {
    clock_.start();
    last_ = 0;
    ticks_.setTimerType(Qt::PreciseTimer);
    ticks_.setInterval(1);
    connect(&ticks_, &QTimer::timeout, this, [this] { Tick(); });
    ticks_.start();
    QTimer::singleShot(0, this, [this] { command_(); });
  }

 private:
  void Tick() {
    const qint64 now = clock_.elapsed();
    held_ = std::max(held_, now - last_);
    if (std::getenv("VEV_TIMING_PAUSES") && now - last_ > 20) {
      std::printf("pause %lld at %lld\n", static_cast<long long>(now - last_),
                  static_cast<long long>(clock_since_start.elapsed()));
    }
    last_ = now;
    if (++turns_ < 3 || window_.Tasks().Running()) return;
    if (!done_() || vev::app::Filling(*window_.Controls().memo_source)) return;
    ticks_.stop();
    std::printf("held %lld\ndone %lld\n", static_cast<long long>(held_),
                static_cast<long long>(now));
    std::fflush(stdout);
    QCoreApplication::exit(0);  // quit() would close the window, which asks about unsaved changes
  }

  vev::app::FormMain& window_;
  std::function<void()> command_;
  std::function<bool()> done_;
  QElapsedTimer clock_;
  QTimer ticks_;
  qint64 last_ = 0;
  qint64 held_ = 0;
  int turns_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  clock_since_start.start();
  vev::app::KeepLargeBuffersInTheHeap();  // as the program does
  QApplication app(argc, argv);
  if (argc < 3) {
    std::fprintf(stderr,
                 "usage: %s bare TEXT_FILE | veltrax FOLDER | save FOLDER | "
                 "import FOLDER TEXT_FILE | convert FOLDER | show FOLDER\n",
                 argv[0]);
    return 2;
  }
  const QString mode = QString::fromLocal8Bit(argv[1]);
  const QString path = QString::fromLocal8Bit(argv[2]);
  if (mode == "bare") {
    QPlainTextEdit editor;
    PaintWatch watch(editor);
    editor.resize(610, 427);
    editor.show();
    // As a plain editor opens a file: the window first, the text once the event loop runs.
    QTimer::singleShot(0, &editor, [&editor, path] {
      QFile file(path);
      if (!file.open(QIODevice::ReadOnly)) std::exit(1);
      const QString text = QString::fromUtf8(file.readAll());
      QElapsedTimer set_clock;
      set_clock.start();
      editor.setPlainText(text);
      std::printf("set %lld\n", static_cast<long long>(set_clock.elapsed()));
    });
    return QApplication::exec();
  }
  vev::app::FormMain window(path.endsWith('/') ? path : path + '/', QString(),
                            vev::app::FormMain::StartOpen::kAfterShow);
  std::function<void()> command;
  if (mode == "save") {
    command = [&window] {
      window.Controls().memo_source->insertPlainText(QStringLiteral("改"));
      window.Menus().Item(QStringLiteral("NSaveBook"))->trigger();
    };
  } else if (mode == "import" && argc > 3) {
    command = [&window, file = QString::fromLocal8Bit(argv[3])] { window.WMDropFiles({file}); };
  } else if (mode == "convert") {
    command = [&window] { window.Menus().Item(QStringLiteral("N7"))->trigger(); };
  }
  if (mode == "show") {
    QPlainTextEdit& editor = *window.Controls().memo_source;
    HoldWatch hold(
        window, [] {}, [&editor] { return !editor.document()->isEmpty(); });
    PaintWatch watch(
        editor, [] {}, [&hold] { hold.Start(); });
    window.show();
    return QApplication::exec();
  }
  HoldWatch hold(window, command);
  // A command runs once the first record's text is all in the editor, as it would for a user.
  QTimer filled;
  filled.setInterval(1);
  QObject::connect(&filled, &QTimer::timeout, [&] {
    if (vev::app::Filling(*window.Controls().memo_source)) return;
    filled.stop();
    hold.Start();
  });
  PaintWatch watch(
      *window.Controls().memo_source,
      command ? std::function<void()>([&filled] { filled.start(); }) : std::function<void()>());
  window.show();
  return QApplication::exec();
}
