// How soon a window is on screen and shows its text, in milliseconds from the program's start:
//   bench_window_timing bare TEXT_FILE     a bare Qt window, setPlainText of the file's text
//   bench_window_timing veltrax FOLDER     our window over a book folder, its first record
// Prints "mapped MS" when the window is first exposed and "text MS" when the editor has painted
// a non-empty text, then quits. Run it on a real or virtual screen (xvfb-run).
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPlainTextEdit>
#include <QTimer>
#include <cstdio>

#include "app/form_main.h"
#include "app/main_widgets.h"

namespace {

QElapsedTimer clock_since_start;

// Reports the first paint of the editor's viewport with text in it, then quits.
class PaintWatch : public QObject {
 public:
  explicit PaintWatch(QPlainTextEdit& editor) : editor_(editor) {
    editor.viewport()->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint) {
      if (!mapped_) {
        mapped_ = true;
        std::printf("mapped %lld\n", static_cast<long long>(clock_since_start.elapsed()));
      }
      if (!editor_.document()->isEmpty()) {
        std::printf("text %lld\n", static_cast<long long>(clock_since_start.elapsed()));
        std::fflush(stdout);
        QTimer::singleShot(0, qApp, &QCoreApplication::quit);
      }
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  QPlainTextEdit& editor_;
  bool mapped_ = false;
};

}  // namespace

int main(int argc, char** argv) {
  clock_since_start.start();
  QApplication app(argc, argv);
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s bare TEXT_FILE | veltrax FOLDER\n", argv[0]);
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
      editor.setPlainText(QString::fromUtf8(file.readAll()));
    });
    return QApplication::exec();
  }
  vev::app::FormMain window(path.endsWith('/') ? path : path + '/', QString(),
                            vev::app::FormMain::StartOpen::kAfterShow);
  PaintWatch watch(*window.Controls().memo_source);
  window.show();
  return QApplication::exec();
}
