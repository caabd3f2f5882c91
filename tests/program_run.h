#pragma once

#include <functional>
#include <string>

#include "test_support/started_program.h"

namespace kelvato::e2e {

using support::StartedProgram;
using support::StartOptions;

/// What one run of a program left behind.
struct ProgramResult {
  int status = -1;         // exit status, or 128 + signal when killed
  std::string output;      // standard output
  std::string errors;      // standard error
  bool signalled = false;  // the signal of the run was sent
};

/// A program to run to its end, started as `StartOptions` says, and
/// optionally a signal, sent as soon as `signalWhen` (asked every
/// millisecond with the standard output so far) says so, or at once when
/// there is none. No signal is sent once the program has ended.
struct ProgramRun : StartOptions {
  std::string program;
  int signal = 0;
  std::function<bool(const std::string& output)> signalWhen;
};

/// Runs the program to its end; standard output and error are captured
/// unless the run says otherwise.
ProgramResult runProgram(const ProgramRun& run);

}  // namespace kelvato::e2e
