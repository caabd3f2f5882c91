#pragma once

#include "base/stop_request.h"

namespace kelvato {

/// Installs the handlers of SIGINT, SIGTERM and SIGHUP (which only note the
/// request, without restarting interrupted calls), except for a signal the
/// program was started with ignored (nohup), which stays ignored. Ignores
/// SIGPIPE, so a closed pipe is an EPIPE write failure, and SIGXFSZ, so a
/// file-size limit is an EFBIG write failure. Raises Failure (kIo) when the
/// system refuses.
void installSignalHandlers();

/// The last stop request that arrived, else kNone.
StopRequest pendingStopRequest();

/// The stop request a signal stands for; kNone for any other signal.
StopRequest stopRequestOf(int signal);

}  // namespace kelvato
