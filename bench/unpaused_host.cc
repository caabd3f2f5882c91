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

UnpausedHost::UnpausedHost(std::unique_ptr<Host> real) : real_(std::move(real)) {}

std::unique_ptr<HostFile> UnpausedHost::openForReading(std::string_view dosPath) {
  return real_->openForReading(dosPath);
}

std::unique_ptr<HostFile> UnpausedHost::createForWriting(std::string_view dosPath) {
  return real_->createForWriting(dosPath);
}

std::string UnpausedHost::environment(std::string_view name) { return real_->environment(name); }

std::string UnpausedHost::commandLineText() { return real_->commandLineText(); }

Terminal& UnpausedHost::terminal() { return real_->terminal(); }

void UnpausedHost::startTone(double hertz, double seconds) { real_->startTone(hertz, seconds); }

int UnpausedHost::pendingSignal() { return real_->pendingSignal(); }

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
