#pragma once

#include <memory>
#include <string>
#include <string_view>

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

/// Writes `bytes` to standard output as they are, before any host exists;
/// false when they could not all be written.
bool writeStandardOutput(std::string_view bytes);

}  // namespace kelvato
