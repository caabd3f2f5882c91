#pragma once

#include <string>
#include <utility>
#include <vector>

namespace kelvato::bench {

/// A program to start: its arguments (the first is the absolute path of the
/// executable), the environment variables set or replaced in ours, and
/// whether its standard error goes to /dev/null rather than ours.
struct ChildCommand {
  std::vector<std::string> arguments;
  std::vector<std::pair<std::string, std::string>> environment;
  bool quietErrors = false;
};

/// What a finished child used, from wait4 and /proc.
struct ChildUsage {
  int exitStatus = -1;       // the exit status, 128 + n when killed by signal n
  double wallSeconds = 0;    // from the spawn to the reaping
  double cpuSeconds = 0;     // user + system
  long peakResidentKib = 0;  // the last VmHWM read from /proc/PID/status while it ran
  long maxResidentKib = 0;   // ru_maxrss of wait4
};

/// Runs `command` to its end with standard output on /dev/null, reading its
/// peak resident memory every few milliseconds. Throws std::system_error
/// when it cannot be started.
ChildUsage runChild(const ChildCommand& command);

/// Starts `command` with standard output on a pipe and returns the seconds
/// from just before the spawn to the arrival of the first complete line on
/// that pipe; the child is then killed (SIGKILL) and reaped. Throws
/// std::system_error when it cannot be started, std::runtime_error when it
/// ends without writing a line.
double secondsToFirstLine(const ChildCommand& command);

}  // namespace kelvato::bench
