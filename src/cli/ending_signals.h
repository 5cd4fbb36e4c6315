#pragma once

#include <signal.h>

namespace vev::cli {

// Every signal whose default ends the program.
inline constexpr int kEndingSignals[] = {
    SIGINT,  SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGALRM, SIGUSR1, SIGUSR2, SIGVTALRM, SIGPROF,
    SIGXCPU, SIGSEGV, SIGBUS, SIGFPE,  SIGILL,  SIGABRT, SIGTRAP, SIGSYS,  SIGPOLL};

}  // namespace vev::cli
