#include "bench/unpaused_host.h"

#include <algorithm>
#include <cmath>

namespace kelvato::bench {

namespace {

constexpr double kMicrosPerSecond = 1e6;
constexpr std::int64_t kMicrosPerDay = 86'400'000'000;
// Noon, so that no run crosses midnight on the fake clock.
constexpr std::int64_t kStartOfDayMicros = kMicrosPerDay / 2;

}  // namespace

double UnpausedHost::monotonicSeconds() { return pausedSeconds(); }

std::int64_t UnpausedHost::localTimeOfDayMicros() {
  return (kStartOfDayMicros + sleptMicros_) % kMicrosPerDay;
}

void UnpausedHost::sleepFor(double seconds) {
  if (!(seconds > 0)) return;
  // Rounded up and at least a microsecond, so a waiting loop always gets on.
  const auto micros = static_cast<std::int64_t>(std::ceil(seconds * kMicrosPerSecond));
  sleptMicros_ += std::max<std::int64_t>(micros, 1);
}

double UnpausedHost::pausedSeconds() const {
  return static_cast<double>(sleptMicros_) / kMicrosPerSecond;
}

}  // namespace kelvato::bench
