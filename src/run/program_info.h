#pragma once

#include <string>
#include <string_view>

#include "host/host.h"

namespace kelvato {

/// What a command line that asks about the program wants instead of a run.
enum class InfoRequest { kNone, kUsage, kVersion };

/// The request of the whole command-line text: exactly "--help", "-h" or
/// "/?" asks for the usage, exactly "--version" for the version. Anything
/// else, a blank or another word beside them included, is a title.
InfoRequest infoRequestOf(std::string_view commandLineText);

/// The text answering `request` for `programName`: lines of at most 79
/// characters, each ending in "\n".
std::string infoText(InfoRequest request, std::string_view programName);

/// Shows infoText on the console, touching no file. The exit status: done,
/// or failed (with a line on the error stream) when it cannot be shown.
int showProgramInfo(Host& host, InfoRequest request, std::string_view programName);

}  // namespace kelvato
