#pragma once

#include <memory>
#include <string>

#include "host/host.h"

namespace kelvato {

/// The real host of the platform this module is built for, over the
/// command-line text the program was started with. Raises Failure (kIo)
/// when it cannot be set up.
std::unique_ptr<Host> makePlatformHost(std::string commandLine);

/// The command-line text after the program's name, as the platform gives
/// it (on POSIX the arguments joined by single blanks). Each program reads
/// it at start and hands it to its host.
std::string programCommandLine(int argc, char** argv);

}  // namespace kelvato
