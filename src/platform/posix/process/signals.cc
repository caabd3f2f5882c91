/*
 * Turns terminating signals into a note that the program polls for, and makes two write-related
 * signals harmless. The handler does nothing but store the signal's number in one process-wide
 * variable, which is translated into a stop request only when asked for. A later signal overwrites
 * an earlier one, and reading the note does not clear it.
 */
#include "platform/posix/process/signals.h"

#include <signal.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "base/failure.h"

namespace kelvato {

namespace {

// The type a handler may store to without being interrupted halfway; 0 is no signal's number, so
// it maps to kNone.
volatile sig_atomic_t gPendingSignal = 0;

// Async-signal-safe: the run loop looks at the note between operations.
extern "C" void noteSignal(int signal) { gPendingSignal = signal; }

[[noreturn]] void raiseSignalFailure(int signal) {
  raiseFailure(FailureKind::kIo, "signal " + std::to_string(signal) + ": " + std::strerror(errno));
}

void install(int signal, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: a sleep or a blocked write returns at once
  if (sigaction(signal, &action, nullptr) != 0) raiseSignalFailure(signal);
}

// A null new action makes sigaction report the current one and change nothing.
bool startedIgnored(int signal) {
  struct sigaction current {};
  if (sigaction(signal, nullptr, &current) != 0) raiseSignalFailure(signal);
  return current.sa_handler == SIG_IGN;
}

}  // namespace

void installSignalHandlers() {
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
    if (!startedIgnored(signal)) install(signal, noteSignal);
  }
  install(SIGPIPE, SIG_IGN);
  install(SIGXFSZ, SIG_IGN);
}

StopRequest stopRequestOf(int signal) {
  switch (signal) {
    case SIGHUP:
      return StopRequest::kHangUp;
    case SIGINT:
      return StopRequest::kInterrupt;
    case SIGTERM:
      return StopRequest::kTerminate;
    default:
      return StopRequest::kNone;
  }
}

StopRequest pendingStopRequest() { return stopRequestOf(gPendingSignal); }

}  // namespace kelvato
