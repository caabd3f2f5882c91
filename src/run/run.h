#pragma once

#include <string_view>

#include "host/host.h"

namespace kelvato {

/// The whole program over `host`: banner, every area of SFFAREA.DAT, the
/// summary; or only the usage or the version when the command-line text
/// asks for it (run/program_info.h). Every error screen and skipped area also gets one line on the
/// host's error stream, starting with `programName`. Returns the exit
/// status (base/exit_status.h); never throws.
int runProgram(Host& host, std::string_view programName);

}  // namespace kelvato
