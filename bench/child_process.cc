#include "bench/child_process.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <fstream>
#include <map>
#include <stdexcept>
#include <thread>

#include <unistd.h>

#include "test_support/started_program.h"

namespace kelvato::bench {

namespace {

using Clock = std::chrono::steady_clock;
using support::StartedProgram;
using support::StartOptions;
using support::Stream;
constexpr auto kMemoryPollInterval = std::chrono::milliseconds(5);
constexpr std::size_t kPipeChunk = 4096;
constexpr std::string_view kPeakField = "VmHWM:";

double secondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

/// Our environment with the command's variables set over it; standard
/// output as given, standard error ours unless the command asks for quiet.
StartOptions optionsFor(const ChildCommand& command, Stream output) {
  StartOptions how;
  how.arguments.assign(command.arguments.begin() + 1, command.arguments.end());
  for (const auto& [name, value] : command.environment) how.environment[name] = value;
  how.keepCallersEnvironment = true;
  how.output = output;
  how.errors = command.quietErrors ? Stream::kDiscarded : Stream::kCallers;
  return how;
}

// The VmHWM of a live process in KiB; 0 once its memory is gone.
long peakResidentKib(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.starts_with(kPeakField)) return std::stol(line.substr(kPeakField.size()));
  }
  return 0;
}

double seconds(const timeval& time) {
  return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / 1e6;
}

// Reads until a line end arrives; false when the writer is gone first.
bool readsALine(int fd) {
  std::array<char, kPipeChunk> buffer{};
  for (;;) {
    const ssize_t got = ::read(fd, buffer.data(), buffer.size());
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    if (std::find(buffer.begin(), buffer.begin() + got, '\n') != buffer.begin() + got) return true;
  }
}

}  // namespace

ChildUsage runChild(const ChildCommand& command) {
  const Clock::time_point start = Clock::now();
  StartedProgram child(command.arguments.front(), optionsFor(command, Stream::kDiscarded));
  ChildUsage usage;
  // VmHWM only rises, so the last reading before the exit is the peak.
  for (;;) {
    usage.peakResidentKib = std::max(usage.peakResidentKib, peakResidentKib(child.pid()));
    if (!child.running()) break;
    std::this_thread::sleep_for(kMemoryPollInterval);
  }
  usage.wallSeconds = secondsSince(start);
  usage.exitStatus = child.wait();
  const rusage& resources = child.usage();
  usage.cpuSeconds = seconds(resources.ru_utime) + seconds(resources.ru_stime);
  usage.maxResidentKib = resources.ru_maxrss;
  return usage;
}

double secondsToFirstLine(const ChildCommand& command) {
  const Clock::time_point start = Clock::now();
  StartedProgram child(command.arguments.front(), optionsFor(command, Stream::kPiped));
  const bool lineArrived = readsALine(child.outputPipe());
  const double elapsed = secondsSince(start);
  // SIGKILL, not SIGTERM: a terminating signal is acted on only after the
  // pause's current sleep, which would add up to a second per sample.
  child.signal(SIGKILL);
  child.wait();
  if (!lineArrived) throw std::runtime_error(command.arguments.front() + " wrote no line");
  return elapsed;
}

}  // namespace kelvato::bench
