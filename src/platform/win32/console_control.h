#pragma once

#include <windows.h>

#include <atomic>

#include "base/stop_request.h"
#include "platform/win32/unique_handle.h"

namespace kelvato {

/// The stop request a console control event stands for: Ctrl-C, Ctrl-Break,
/// the console window closed, the user logging off or the system shutting
/// down; kNone for any other event.
StopRequest stopRequestOfControlEvent(DWORD event);

/// Stop requests as they arrive: noted from any thread (the console's
/// control handler runs on one of its own), read by the run between
/// operations, and ending the sleeps that wait on them.
class StopNotes {
 public:
  /// Raises Failure (kIo) when the system gives no event to wait on.
  StopNotes();

  /// Notes `request`; the last one noted is the one pending.
  void note(StopRequest request) noexcept;

  /// The last request noted, else kNone. Once noted, a request stays.
  StopRequest pending() const noexcept;

  /// Waits about `seconds` (nothing for none or fewer); returns at once
  /// when a request is noted or already was. Whether one was.
  bool waitFor(double seconds) const;

 private:
  std::atomic<StopRequest> pending_{StopRequest::kNone};
  UniqueHandle arrived_;  // a manual-reset event, set by the first note
};

/// The process's notes, fed by the console control handler.
StopNotes& processStopNotes();

/// The console control handler, installed for as long as this lives: the
/// control events become stop requests in processStopNotes(). A process
/// started with Ctrl-C ignored (as by "start /b") keeps ignoring it: the
/// system never hands the ignored event to a handler.
class ConsoleControlHandler {
 public:
  /// Raises Failure (kIo) when the system refuses the handler.
  ConsoleControlHandler();
  ConsoleControlHandler(const ConsoleControlHandler&) = delete;
  ConsoleControlHandler& operator=(const ConsoleControlHandler&) = delete;
  /// Removes the handler: kelvato1 unloads the module that holds its code.
  ~ConsoleControlHandler();
};

}  // namespace kelvato
