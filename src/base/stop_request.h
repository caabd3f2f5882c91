#pragma once

namespace kelvato {

/// A request from outside to stop the run: the user or the system asked,
/// and the run stops at the next line with every list whole. The platform
/// turns its own events into these (SIGINT/SIGTERM/SIGHUP; Ctrl-C,
/// Ctrl-Break, a closed console window).
enum class StopRequest {
  kNone,
  kHangUp,     // the terminal or console went away
  kInterrupt,  // Ctrl-C
  kTerminate,  // asked to end (kill, a shutdown)
  kBreak,      // Ctrl-Break
};

/// The number that POSIX and the C run-time give the signal of `request`
/// (1, 2, 15, 21; 0 for none): shown on the screen, and 128 plus it is the
/// exit status, on every platform alike.
constexpr int stopNumber(StopRequest request) {
  switch (request) {
    case StopRequest::kHangUp:
      return 1;
    case StopRequest::kInterrupt:
      return 2;
    case StopRequest::kTerminate:
      return 15;
    case StopRequest::kBreak:
      return 21;
    case StopRequest::kNone:
      break;
  }
  return 0;
}

}  // namespace kelvato
