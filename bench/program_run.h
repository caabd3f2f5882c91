#pragma once

#include "bench/board.h"

namespace kelvato::bench {

/// What one run through the program's entry point gave.
struct RunOutcome {
  int exitStatus = 0;
  double pausedSeconds = 0;  // the waiting the run asked for and did not do
};

/// Runs the program over `board` in this process through runProgram, on the
/// real files, with the pauses taken out and standard output on /dev/null
/// (so the plain rendering is chosen). A run stopped by a signal passes the
/// signal on to this process.
RunOutcome runInProcess(const Board& board);

}  // namespace kelvato::bench
