#include "bench/program_run.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <system_error>
#include <vector>

#include "base/exit_status.h"
#include "bench/unpaused_host.h"
#include "platform/common/platform_host.h"
#include "run/run.h"

namespace kelvato::bench {

namespace {

// The title every header block of a benchmark board carries.
const std::vector<std::string> kCommandLine = {"kelvato2", "BENCHMARK", "BOARD"};

/// Puts the descriptor `fd` (standard output or error) on /dev/null for as
/// long as it lives; whatever was buffered for the real one is pushed out
/// first, and it comes back after.
class OutputToNull {
 public:
  explicit OutputToNull(int fd) : fd_(fd) {
    std::cout.flush();
    std::fflush(nullptr);
    saved_ = ::dup(fd_);
    const int devNull = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (saved_ < 0 || devNull < 0 || ::dup2(devNull, fd_) < 0) {
      const int error = errno;
      if (devNull >= 0) ::close(devNull);
      restore();
      throw std::system_error(error, std::generic_category(), "output to /dev/null");
    }
    ::close(devNull);
  }
  OutputToNull(const OutputToNull&) = delete;
  OutputToNull& operator=(const OutputToNull&) = delete;
  ~OutputToNull() { restore(); }

 private:
  void restore() {
    if (saved_ < 0) return;
    ::dup2(saved_, fd_);
    ::close(saved_);
    saved_ = -1;
  }

  int fd_;
  int saved_ = -1;
};

// The host has taken SIGINT, SIGTERM and SIGHUP over; an interrupted run
// must still end the benchmark the way the signal would have.
void passOnSignal(int exitStatus) {
  if (exitStatus <= kExitSignalBase) return;
  const int signal = exitStatus - kExitSignalBase;
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

}  // namespace

RunOutcome runInProcess(const Board& board) {
  for (const auto& [name, value] : board.environment()) ::setenv(name.c_str(), value.c_str(), 1);
  std::vector<std::string> arguments = kCommandLine;
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);

  RunOutcome outcome;
  {
    // The skipped area's line on the error stream would flood the report.
    OutputToNull quietOutput(STDOUT_FILENO);
    OutputToNull quietErrors(STDERR_FILENO);
    UnpausedHost host(
        makePlatformHost(programCommandLine(static_cast<int>(arguments.size()), argv.data())));
    outcome.exitStatus = runProgram(host, "kelvato2");
    host.terminal().finish();
    outcome.pausedSeconds = host.pausedSeconds();
  }
  passOnSignal(outcome.exitStatus);
  return outcome;
}

}  // namespace kelvato::bench
