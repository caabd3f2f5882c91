#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace kelvato::e2e {

/// What one run of a program left behind.
struct ProgramResult {
  int status = -1;         // exit status, or 128 + signal when killed
  std::string output;      // standard output
  std::string errors;      // standard error
  bool signalled = false;  // the signal of the run was sent
};

/// How to start a program: arguments, environment (replacing the caller's),
/// working directory, and optionally a signal, sent as soon as `signalWhen`
/// (asked every millisecond with the standard output so far) says so, or
/// at once when there is none. No signal is sent once the program has ended.
struct ProgramRun {
  std::string program;
  std::vector<std::string> arguments;
  std::map<std::string, std::string> environment;
  std::string directory;
  int signal = 0;
  std::function<bool(const std::string& output)> signalWhen;
  bool closeStandardOutput = false;  // start it with descriptor 1 closed
  long userId = -1;                  // run as this user, no other groups; -1 = unchanged
  long groupId = -1;                 // and this group; -1 = unchanged
};

/// Runs the program to its end with standard input from /dev/null and
/// standard output and error captured.
ProgramResult runProgram(const ProgramRun& run);

}  // namespace kelvato::e2e
