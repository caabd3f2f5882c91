#pragma once

#include "host/host.h"

namespace kelvato {

/// The whole program over `host`: banner, every area of SFFAREA.DAT, the
/// summary. Returns the exit status (run/exit_status.h); never throws.
int runProgram(Host& host);

}  // namespace kelvato
