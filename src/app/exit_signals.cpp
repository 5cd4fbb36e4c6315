/*
 * Carries an exit signal out of the handler into Qt code: the handler writes the signal's number
 * as one byte into a socket pair, and a notifier on the other end reads it and emits Received.
 */
#include "app/exit_signals.h"

#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QSocketNotifier>
#include <csignal>

namespace vev::app {
namespace {

int pipe_fds[2] = {-1, -1};

// Only what is safe inside a handler: one byte into the pipe the event loop watches.
void OnExitSignal(int signal) {
  const char byte = static_cast<char>(signal);
  (void)!::write(pipe_fds[0], &byte, 1);
}

}  // namespace

ExitSignals& ExitSignals::Instance() {
  // Not deleted, so the notifier lasts as long as the handlers.
  static ExitSignals* instance = new ExitSignals();
  return *instance;
}

ExitSignals::ExitSignals() {
  // Without the pair no handler is installed, and both signals keep their previous effect.
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pipe_fds) != 0) return;
  notifier_ = new QSocketNotifier(pipe_fds[1], QSocketNotifier::Read, this);
  connect(notifier_, &QSocketNotifier::activated, this, &ExitSignals::Read);
  for (int signal : {SIGTERM, SIGHUP}) {
    struct sigaction action {};
    action.sa_handler = OnExitSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(signal, &action, nullptr);
  }
}

void ExitSignals::Read() {
  char byte = 0;
  if (::read(pipe_fds[1], &byte, 1) == 1) emit Received(static_cast<unsigned char>(byte));
}

}  // namespace vev::app
