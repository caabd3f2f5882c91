#pragma once

#include <string>
#include <string_view>

#include "host/host.h"

namespace kelvato {

/// What a command line that asks about the program wants instead of a run.
enum class InfoRequest { kUsage, kVersion };

/// The text answering `request` for `programName`: lines of at most 79
/// characters, each ending in "\n".
std::string infoText(InfoRequest request, std::string_view programName);

/// The one line for the error stream when the command line or a setting is
/// wrong: the program, `what` is wrong and the usage.
std::string usageErrorLine(std::string_view programName, std::string_view what);

/// Shows infoText on the console, touching no file. The exit status: done,
/// or failed (with a line on the error stream) when it cannot be shown.
int showProgramInfo(Host& host, InfoRequest request, std::string_view programName);

}  // namespace kelvato
