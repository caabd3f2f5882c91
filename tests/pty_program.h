#pragma once

#include <sys/types.h>

#include <functional>
#include <string>

#include "test_support/started_program.h"

namespace kelvato::e2e {

/// A program on a pseudo-terminal of its own, as a sysop starts it by hand:
/// started as `StartOptions` says, on the terminal it gives (80 by 25,
/// standard error on it too, when it gives none).
struct PtyRun : support::StartOptions {
  std::string program;
  /// Called with the terminal's bytes so far whenever more arrive, and
  /// every few milliseconds; may act on the program and its terminal.
  std::function<void(const std::string& output, pid_t program, int master)> whileRunning;
};

/// What a run on a pseudo-terminal left.
struct PtyResult {
  int status = -1;     // exit status, or 128 + the signal that killed it
  std::string output;  // every byte the terminal received
  std::string errors;  // standard error, when it was not on the terminal
};

/// Runs `run` to its end and reads the terminal dry.
PtyResult runOnPty(const PtyRun& run);

/// Gives the terminal on `master` the size `rows` by `columns`.
void resizePty(int master, int rows, int columns);

}  // namespace kelvato::e2e
