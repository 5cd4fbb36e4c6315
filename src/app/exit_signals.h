#pragma once

#include <QObject>

class QSocketNotifier;

namespace vev::app {

// SIGTERM and SIGHUP (a logout, a shutdown, kill) reach the window's event loop as a Qt signal, so
// that the window can keep its unsaved changes before it ends.
class ExitSignals : public QObject {
  Q_OBJECT

 public:
  // Installs the handlers on first use.
  static ExitSignals& Instance();

 signals:
  void Received(int signal);

 private:
  ExitSignals();
  void Read();

  QSocketNotifier* notifier_ = nullptr;
};

}  // namespace vev::app
