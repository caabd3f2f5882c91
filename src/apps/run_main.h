#pragma once

#include "module/rt_abi.h"

namespace kelvato {

/// The body of both programs' main: the host from the run-time support
/// table, the run over it, the terminal reset. Returns the exit status.
int runMain(const kelvato_rt_table& table, int argc, char** argv, const char* programName);

}  // namespace kelvato
