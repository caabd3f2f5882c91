#pragma once

#include <memory>

#include "host/host.h"

namespace kelvato {

/// The real host of a POSIX system: DOS paths translated onto the host's
/// files (drive X: from KELVATO_DRIVE_X), the console on standard output in
/// the rendering that suits it, the PC speaker when there is one, and the
/// handlers of SIGINT, SIGTERM and SIGHUP installed. Destroying it finishes
/// the terminal (idempotent, so main may have done so already) and silences
/// the speaker. Raises Failure (kIo) when the signal handlers cannot be set.
std::unique_ptr<Host> makePosixHost(int argc, char** argv);

}  // namespace kelvato
