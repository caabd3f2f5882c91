#include "host/signals.h"

#include <signal.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "errors/failure.h"

namespace kelvato {

namespace {

volatile sig_atomic_t gPendingSignal = 0;

// Async-signal-safe: the run loop looks at the note between operations.
extern "C" void noteSignal(int signal) { gPendingSignal = signal; }

void install(int signal, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: a sleep or a blocked write returns at once
  if (sigaction(signal, &action, nullptr) != 0) {
    raiseFailure(FailureKind::kIo,
                 "signal " + std::to_string(signal) + ": " + std::strerror(errno));
  }
}

}  // namespace

void installSignalHandlers() {
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) install(signal, noteSignal);
  install(SIGPIPE, SIG_IGN);
}

int pendingSignal() { return gPendingSignal; }

}  // namespace kelvato
