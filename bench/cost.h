#pragma once

#include <chrono>

namespace kelvato::bench {

/// What some work cost this process: the time it took and the processor
/// time it used (user and system, of every thread of the process).
struct Cost {
  double wallSeconds = 0;
  double cpuSeconds = 0;

  Cost& operator+=(const Cost& other) {
    wallSeconds += other.wallSeconds;
    cpuSeconds += other.cpuSeconds;
    return *this;
  }
};

/// The processor time this process has used so far, user and system.
double processCpuSeconds();

/// Does `work` and says what it cost.
template <typename Work>
Cost costOf(Work&& work) {
  using Clock = std::chrono::steady_clock;
  const double cpuBefore = processCpuSeconds();
  const Clock::time_point start = Clock::now();
  work();
  const double wall = std::chrono::duration<double>(Clock::now() - start).count();
  return {wall, processCpuSeconds() - cpuBefore};
}

}  // namespace kelvato::bench
