/*
 * Starts a program, polls it while a signal is still due, then waits and collects its results.
 */
#include "program_run.h"

#include <chrono>
#include <thread>

namespace kelvato::e2e {

ProgramResult runProgram(const ProgramRun& run) {
  StartedProgram program(run.program, run);
  ProgramResult result;
  // Signal 0 skips the loop; a send that reports false is tried again while the program runs.
  while (run.signal != 0 && !result.signalled && program.running()) {
    if (!run.signalWhen || run.signalWhen(program.output())) {
      result.signalled = program.signal(run.signal);
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  result.status = program.wait();
  result.output = program.output();
  result.errors = program.errors();
  return result;
}

}  // namespace kelvato::e2e
