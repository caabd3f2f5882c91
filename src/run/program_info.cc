#include "run/program_info.h"

#include <exception>

#include "base/exit_status.h"
#include "base/failure.h"
#include "console/console.h"

#ifndef KELVATO_VERSION
#error "KELVATO_VERSION (the project's version) must be defined by the build"
#endif

namespace kelvato {

namespace {

// After the line naming the program. Kept within 79 columns, so no line
// wraps on the 80-column console.
constexpr std::string_view kUsageBody = R"(
For every file area in the Spitfire 3.1 board's SFFAREA.DAT: counts the
entries of the area's file list, backs the list up (sffiles.bak) and rewrites
it under a boxed header titled with the command-line text; then shows the
totals. The text is not read as options: only a command line of exactly
--help, -h or /? shows this, and --version the version.

Environment:
  SFPATH           the Spitfire directory, a DOS path (unset: the current one)
  KELVATO_DRIVE_X  the host directory that DOS drive X: stands for
  KELVATO_DOSBOX_CONF  the board's dosbox.conf: its mount lines map the drives
  NO_COLOR         when non-empty, no colours on a terminal
  PATH             where kelvato1 looks for its module, libkelvato-rt.so

Exit status:
  0      every area gone through
  1      kelvato1 could not load its module
  2      SFFAREA.DAT could not be opened, or KELVATO_DOSBOX_CONF unusable
  3      the critical error screen, or a failure no screen takes
  4      another run holds the board; nothing was touched
  128+n  stopped by signal n; every list left whole

Manual: man kelvato
)";

}  // namespace

InfoRequest infoRequestOf(std::string_view commandLineText) {
  if (commandLineText == "--help" || commandLineText == "-h" || commandLineText == "/?") {
    return InfoRequest::kUsage;
  }
  if (commandLineText == "--version") return InfoRequest::kVersion;
  return InfoRequest::kNone;
}

std::string infoText(InfoRequest request, std::string_view programName) {
  switch (request) {
    case InfoRequest::kUsage:
      return "Usage: " + std::string(programName) + " [TITLE TEXT...]\n" + std::string(kUsageBody);
    case InfoRequest::kVersion:
      return std::string(programName) + " " KELVATO_VERSION "\n";
    case InfoRequest::kNone:
      break;
  }
  return {};
}

int showProgramInfo(Host& host, InfoRequest request, std::string_view programName) {
  try {
    Console console(host);
    const std::string text = infoText(request, programName);
    std::string_view rest = text;
    for (std::size_t end; (end = rest.find('\n')) != std::string_view::npos;
         rest.remove_prefix(end + 1)) {
      console.printText(rest.substr(0, end), LineEnd::kYes);
    }
    return kExitDone;
  } catch (const std::exception& error) {
    try {
      host.reportProblem(std::string(programName) + ": " + error.what());
    } catch (...) {
      // Nobody is left to tell; the exit status still does.
    }
    return kExitFailed;
  }
}

}  // namespace kelvato
