#pragma once

#include <sys/types.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace kelvato::e2e {

/// A program on a pseudo-terminal of its own, as a sysop starts it by hand:
/// standard output (and standard error, unless `errorsToPipe`) on the
/// terminal, standard input from /dev/null, the terminal of `rows` by
/// `columns` its controlling one.
struct PtyRun {
  std::string program;
  std::vector<std::string> arguments;
  std::map<std::string, std::string> environment;  // replaces the caller's
  std::string directory;
  int rows = 25;
  int columns = 80;
  bool errorsToPipe = false;
  /// Called with the terminal's bytes so far whenever more arrive, and
  /// every few milliseconds; may act on the program and its terminal.
  std::function<void(const std::string& output, pid_t program, int master)> whileRunning;
};

/// What a run on a pseudo-terminal left.
struct PtyResult {
  int status = -1;     // exit status, or 128 + the signal that killed it
  std::string output;  // every byte the terminal received
  std::string errors;  // standard error, when it went to a pipe
};

/// Runs `run` to its end and reads the terminal dry.
PtyResult runOnPty(const PtyRun& run);

/// Gives the terminal on `master` the size `rows` by `columns`.
void resizePty(int master, int rows, int columns);

}  // namespace kelvato::e2e
