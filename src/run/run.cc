#include "run/run.h"

#include <optional>
#include <string>

#include "console/console.h"
#include "errors/error_screens.h"
#include "errors/failure.h"
#include "rewrite/process_area.h"
#include "run/command_title.h"
#include "run/exit_status.h"
#include "run/run_state.h"
#include "run/start_end_screens.h"
#include "spitfire/area_file.h"
#include "spitfire/sf_path.h"

namespace kelvato {

namespace {

/// Where the run goes after a failure's screen: on with the next area, or
/// out with an exit status.
using Continuation = std::optional<int>;
constexpr Continuation kNextArea = std::nullopt;

/// Runs the screen of the armed route for the failure being handled. A
/// failure with no route, and an interruption, are passed on unrouted.
Continuation takeArmedRoute(Console& console, const RunState& state, const Failure& failure,
                            std::string_view areaName) {
  if (failure.kind() == FailureKind::kInterrupted) throw failure;
  switch (state.route) {
    case ErrorRoute::kConfigMissing:
      ConfigMissingScreen(console);
      return kExitConfigMissing;
    case ErrorRoute::kListMissing:
      AreaListMissingScreen(console, areaName);
      return kNextArea;
    case ErrorRoute::kCritical:
      CriticalErrorScreen(console);
      return kExitFailed;
    case ErrorRoute::kNone:
      break;
  }
  throw failure;
}

void addAreaToTotals(RunState& state) {
  state.totals.totalBytes += state.counts.areaBytes;
  state.totals.totalFiles += state.counts.areaFiles;
}

/// Banner, then the area file: proved to exist, then opened for records.
std::optional<AreaFile> startRun(Host& host, Console& console, RunState& state) {
  showBanner(console);
  const std::string areaPath = joinSfPath(host.environment("SFPATH"), "SFFAREA.DAT");
  armRoute(state, ErrorRoute::kConfigMissing);
  testAreaFileExists(host, areaPath);
  armRoute(state, ErrorRoute::kCritical);
  return std::optional<AreaFile>(std::in_place, host, areaPath);
}

void finishRun(Console& console, const RunState& state) {
  printSummary(console, state.totals);
  console.printEmptyLine();
}

int runArmed(Host& host, Console& console, RunState& state) {
  std::optional<AreaFile> areas;
  try {
    areas = startRun(host, console, state);
  } catch (const Failure& failure) {
    if (Continuation end = takeArmedRoute(console, state, failure, "")) return *end;
    return kExitFailed;  // no area to go on with before the area file is open
  }

  const std::string title = commandTitle(host.commandLineText());
  AreaCursor cursor;
  std::string areaName;  // the area a list-missing screen names
  bool ended = false;
  for (;;) {
    try {
      if (!ended) {
        AreaRead read = areas->readAreaRecord(cursor);
        addAreaToTotals(state);
        if (read.atEnd) {
          ended = true;
          areas->closeAreaFile();
        } else {
          areaName = read.record.name;
          processArea(host, console, state, read.record, title);
        }
      }
      if (ended) {
        finishRun(console, state);
        return kExitDone;
      }
    } catch (const Failure& failure) {
      if (Continuation end = takeArmedRoute(console, state, failure, areaName)) return *end;
      // Past the end of the area file there is no next area to go on with.
      if (ended) return kExitFailed;
    }
    advance(cursor);
  }
}

/// The one-line report of a failure that no screen took, or of an interruption.
int endUnrouted(Console& console, const Failure& failure) {
  const bool interrupted = failure.kind() == FailureKind::kInterrupted;
  try {
    const Screen& screen = console.screen();
    if (screen.column != 1 || screen.pending) console.printEmptyLine();
    console.printText(interrupted
                          ? "KELVATO interrupted (signal " + std::to_string(failure.signal()) +
                                "); every list is whole, stopping."
                          : "KELVATO stopped: " + failure.message(),
                      LineEnd::kYes);
  } catch (const std::exception&) {
    // The console itself is failing; the exit status still tells.
  }
  return interrupted ? kExitSignalBase + failure.signal() : kExitFailed;
}

}  // namespace

int runProgram(Host& host) {
  Console console(host);
  RunState state;
  try {
    return runArmed(host, console, state);
  } catch (const Failure& failure) {
    return endUnrouted(console, failure);
  } catch (const std::exception& error) {
    return endUnrouted(console, Failure(FailureKind::kIo, error.what()));
  }
}

}  // namespace kelvato
