#pragma once

namespace kelvato {

/// Installs the handlers of SIGINT, SIGTERM and SIGHUP (which only note the
/// signal, without restarting interrupted calls) and ignores SIGPIPE, so a
/// closed pipe shows up as an EPIPE write failure. Raises Failure (kIo) when
/// the system refuses.
void installSignalHandlers();

/// The number of the last terminating signal that arrived, else 0.
int pendingSignal();

}  // namespace kelvato
