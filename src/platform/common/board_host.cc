#include "platform/common/board_host.h"

#include "base/failure.h"
#include "platform/common/nuls_shown.h"
#include "platform/common/unknown_variables.h"

namespace kelvato {

namespace {

constexpr std::string_view kSfPathVariable = "SFPATH";

}  // namespace

BoardHost::BoardHost(HostProcess process) : process_(std::move(process)) {
  try {
    drives_ = process_.loadDrives();
  } catch (const Failure& failure) {
    // Told when the run asks, before its first screen.
    settingsProblem_ = failure.message();
  }
  environmentSfPath_ = process_.variable(kSfPathVariable);
  for (const std::string& name : process_.variableNames) {
    if (std::optional<std::string> notice = unknownVariableNotice(name, process_.namesIgnoreCase)) {
      notices_.add(std::move(*notice));
    }
  }
  if (process_.errorsOnTheConsole) held_.emplace();
}

std::string BoardHost::environment(std::string_view name) {
  // A name the system cannot be asked about exactly is absent.
  if (name.empty() || name.find_first_of(std::string_view("=\0", 2)) != std::string_view::npos) {
    return {};
  }
  const std::string text = process_.variable(name).value_or(std::string());
  // The board's own SET SFPATH, where the environment has none.
  return name == kSfPathVariable ? drives_.sfPath(text) : text;
}

void BoardHost::checkSettings() {
  if (settingsProblem_) raiseFailure(FailureKind::kIo, *settingsProblem_);
}

// A reason line carries the board's names and paths, and the board's bytes
// must never act on the terminal the line lands on.
void BoardHost::reportProblem(std::string_view line) {
  const std::string shown = withControlsShown(line);
  if (held_) {
    held_->hold(shown);
  } else {
    process_.writeErrorLine(shown);
  }
}

void BoardHost::finishRun() noexcept {
  if (terminal_) terminal_->finish();
  if (held_) {
    for (const std::string& line : held_->release()) process_.writeErrorLine(line);
  }
}

std::string BoardHost::notFoundNote(std::string_view dosPath,
                                    const std::optional<std::string>& directory) const {
  LookedFor looked{dosPath, std::nullopt, process_.currentDirectory, std::nullopt};
  if (directory) looked.directory = *directory;
  if (environmentSfPath_) looked.environmentSfPath = *environmentSfPath_;
  return drives_.notFoundNote(looked);
}

}  // namespace kelvato
