#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/host.h"
#include "platform/common/configured_drives.h"
#include "platform/common/held_reasons.h"
#include "platform/common/host_notices.h"

namespace kelvato {

/// What a platform tells the host of its process, for the part of the host
/// every platform shares. Text in code page 437 where the system's is
/// wide.
struct HostProcess {
  std::string commandLine;
  bool outputIsTerminal = false;
  /// Whether standard error shows on the terminal the console is drawn on:
  /// the reasons then wait for the end of the run.
  bool errorsOnTheConsole = false;
  /// The current directory, from the root, for the reasons of relative
  /// paths; empty when the system will not tell.
  std::string currentDirectory;
  /// The names of the environment's variables, in the order their notices
  /// come, and whether the system looks them up without regard to case.
  std::vector<std::string> variableNames;
  bool namesIgnoreCase = false;
  /// The platform's loadConfiguredDrives, handed over because the
  /// platform's library, which holds it, links above this one.
  ConfiguredDrives (*loadDrives)() = nullptr;
  /// The value of variable `name` (never empty, no "=" or NUL in it);
  /// nothing when it is not set.
  std::optional<std::string> (*variable)(std::string_view name) = nullptr;
  /// Writes `line` and a line end to standard error; never raises.
  void (*writeErrorLine)(std::string_view line) noexcept = nullptr;
};

/// The real host of a board, as far as it is the same on every platform:
/// the board's configured drives and the settings problem told before the
/// first screen, the notices, the environment with the board's own SFPATH,
/// and the reason lines, with their control bytes shown and held back while
/// the console shares their terminal. Each platform derives its host from
/// it, with the files, the terminal, the sound and the clock.
class BoardHost : public Host {
 public:
  /// Loads the board's configured drives (a configuration that cannot be
  /// used is told by checkSettings) and notes each variable of the
  /// program's kind that it does not know.
  explicit BoardHost(HostProcess process);

  std::string environment(std::string_view name) override;
  std::string commandLineText() override { return process_.commandLine; }
  Terminal& terminal() override { return *terminal_; }
  bool outputIsTerminal() override { return process_.outputIsTerminal; }
  void checkSettings() override;
  void reportProblem(std::string_view line) override;
  std::string nextNotice() override { return notices_.next(); }

 protected:
  /// Finishes the terminal, then writes the reasons held back: the first
  /// thing each platform's host does on its way out, while all that its
  /// terminal relies on is still there.
  void finishRun() noexcept;

  /// What the reason for a file `dosPath` that is not there ends with: where
  /// it was looked for (`directory`, from the root; none without a host
  /// path) and where SFPATH came from.
  std::string notFoundNote(std::string_view dosPath,
                           const std::optional<std::string>& directory) const;

  const std::string& currentDirectory() const { return process_.currentDirectory; }

  ConfiguredDrives drives_;
  // Mutable because finding a file's name may have something to tell.
  mutable HostNotices notices_;
  std::unique_ptr<Terminal> terminal_;  // the platform's, set as it starts

 private:
  HostProcess process_;
  std::optional<std::string> settingsProblem_;    // why drives_ could not be loaded
  std::optional<std::string> environmentSfPath_;  // SFPATH as the environment has it
  // On the console's own terminal the reasons wait for the end of the run.
  std::optional<HeldReasons> held_;
};

}  // namespace kelvato
