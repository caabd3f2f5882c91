#pragma once

#include <optional>

#include "module/rt_abi.h"

namespace kelvato {

/// The body of both programs' main: the host from the run-time support
/// table, the run over it, the terminal reset. Returns the exit status.
int runMain(const kelvato_rt_table& table, int argc, char** argv, const char* programName);

/// Answers a command line that only asks about the program (its usage or
/// version) on standard output, without any run-time support: the exit
/// status, or nothing when the command line is a run's.
std::optional<int> answerWithoutSupport(int argc, char** argv, const char* programName);

}  // namespace kelvato
