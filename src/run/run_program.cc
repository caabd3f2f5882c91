// The program's front: what the command line and the environment ask for,
// decided before anything is opened, and the run they ask for.
#include <exception>
#include <memory>
#include <optional>
#include <string>

#include "base/exit_status.h"
#include "base/failure.h"
#include "rewrite/header_block.h"
#include "run/command_options.h"
#include "run/command_title.h"
#include "run/dry_run_host.h"
#include "run/hold_choice.h"
#include "run/program_info.h"
#include "run/run.h"

namespace kelvato {

namespace {

constexpr std::string_view kRunAsVariable = "KELVATO_RUN_AS";
constexpr std::string_view kNothingWritten =
    "dry run: nothing was written; no list, backup or temporary was created, changed or removed";

/// Writes `line` to the error stream, when it can be written.
void writeLine(Host& host, const std::string& line) noexcept {
  try {
    host.reportProblem(line);
  } catch (...) {
    // Nobody is left to tell; the exit status still does.
  }
}

void tell(Host& host, std::string_view programName, std::string_view text) noexcept {
  writeLine(host, std::string(programName) + ": " + std::string(text));
}

int usageError(Host& host, std::string_view programName, std::string_view what) {
  writeLine(host, usageErrorLine(programName, what));
  return kExitUsage;
}

std::string badOption(const CommandOptions& options, std::string_view programName) {
  const std::string word(options.text);
  const std::string what = "unknown option \"" + word + "\"";
  if (!options.nearest.empty())
    return what + " (did you mean " + std::string(options.nearest) + "?)";
  return what + " (a title that starts with \"-\" and a letter follows \"--\": " +
         std::string(programName) + " -- " + word + ")";
}

int dryRun(Host& host, std::string_view programName, const RunSettings& settings) {
  const int status = runBoard(*makeDryRunHost(host), programName, settings);
  tell(host, programName, kNothingWritten);
  return status;
}

/// Takes the rights the run works with; a usage error's status when the
/// setting asks for rights there are none of, else nothing.
std::optional<int> takeRights(Host& host, std::string_view programName) {
  const std::string runAs = host.environment(kRunAsVariable);
  try {
    host.takeBoardRights(areaFilePath(host), runAs);
  } catch (const Failure& failure) {
    if (failure.kind() != FailureKind::kUsage) throw;
    return usageError(host, programName,
                      std::string(kRunAsVariable) + " is \"" + runAs + "\": " + failure.message());
  }
  return std::nullopt;
}

int runAsAsked(Host& host, std::string_view programName) {
  const std::string commandLine = host.commandLineText();
  const CommandOptions options = readCommandOptions(commandLine);
  switch (options.request) {
    case Request::kUsage:
      return showProgramInfo(host, InfoRequest::kUsage, programName);
    case Request::kVersion:
      return showProgramInfo(host, InfoRequest::kVersion, programName);
    case Request::kBadOption:
      return usageError(host, programName, badOption(options, programName));
    case Request::kRun:
      break;
  }
  if (const std::size_t length = commandTitle(options.text).size(); length > kLongestCentredText) {
    return usageError(host, programName,
                      "a title of " + std::to_string(length) +
                          " characters is longer than the header can centre (" +
                          std::to_string(kLongestCentredText) + " at most)");
  }
  const std::string hold = host.environment(kHoldVariable);
  const std::optional<Holding> holding = holdingFor(hold, host.outputIsTerminal());
  if (!holding) {
    return usageError(host, programName,
                      std::string(kHoldVariable) + " is \"" + hold +
                          "\", neither 1 (hold the screens) nor 0 (never hold them)");
  }
  // Whose rights: settled before anything of the board is opened, for a
  // dry run too, which is to meet what the run would.
  if (const std::optional<int> status = takeRights(host, programName)) return *status;
  const RunSettings settings{options.text, *holding};
  return options.dryRun ? dryRun(host, programName, settings)
                        : runBoard(host, programName, settings);
}

}  // namespace

int runProgram(Host& host, std::string_view programName) {
  try {
    return runAsAsked(host, programName);
  } catch (const std::exception& error) {
    // Only asking the host what was asked gets here; the run reports its own.
    tell(host, programName, error.what());
    return kExitFailed;
  }
}

}  // namespace kelvato
