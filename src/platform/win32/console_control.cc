#include "platform/win32/console_control.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "base/failure.h"
#include "platform/win32/system_reason.h"

namespace kelvato {

namespace {

constexpr double kMillisPerSecond = 1000;
// Far below INFINITE, and a day is longer than any pause of the run.
constexpr double kLongestWaitMillis = 86'400'000;
// After a close, log-off or shutdown event the system ends the process as
// soon as the handler returns: the handler holds on while the run stops at
// its next line and returns from main (the system's own limit is shorter).
constexpr DWORD kEndingGraceMillis = 30'000;

BOOL WINAPI onControlEvent(DWORD event) {
  const StopRequest request = stopRequestOfControlEvent(event);
  if (request == StopRequest::kNone) return FALSE;
  processStopNotes().note(request);
  if (event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT) {
    Sleep(kEndingGraceMillis);
  }
  return TRUE;
}

[[noreturn]] void raiseSystemFailure(const char* what) {
  raiseFailure(FailureKind::kIo, std::string(what) + ": " + systemReason(GetLastError()));
}

}  // namespace

StopRequest stopRequestOfControlEvent(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
      return StopRequest::kInterrupt;
    case CTRL_BREAK_EVENT:
      return StopRequest::kBreak;
    case CTRL_CLOSE_EVENT:
      return StopRequest::kHangUp;
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      return StopRequest::kTerminate;
    default:
      return StopRequest::kNone;
  }
}

StopNotes::StopNotes() : arrived_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
  if (!arrived_.valid()) raiseSystemFailure("stop event");
}

void StopNotes::note(StopRequest request) noexcept {
  if (request == StopRequest::kNone) return;
  pending_.store(request);
  SetEvent(arrived_.get());
}

StopRequest StopNotes::pending() const noexcept { return pending_.load(); }

bool StopNotes::waitFor(double seconds) const {
  const double millis =
      seconds > 0 ? std::min(std::ceil(seconds * kMillisPerSecond), kLongestWaitMillis) : 0;
  return WaitForSingleObject(arrived_.get(), static_cast<DWORD>(millis)) == WAIT_OBJECT_0;
}

StopNotes& processStopNotes() {
  static StopNotes notes;
  return notes;
}

ConsoleControlHandler::ConsoleControlHandler() {
  processStopNotes();  // made before any event can need it
  if (!SetConsoleCtrlHandler(onControlEvent, TRUE)) raiseSystemFailure("console control handler");
}

ConsoleControlHandler::~ConsoleControlHandler() { SetConsoleCtrlHandler(onControlEvent, FALSE); }

}  // namespace kelvato
