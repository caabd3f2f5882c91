/*
 * Reads the system clocks and sleeps, converting between timespec and plain seconds or
 * microseconds. The local time of day takes two steps: the real-time clock and the zone's offset
 * are read first, then arithmetic that touches no clock folds them into one day.
 */
#include "platform/posix/process/posix_clock.h"

#include <time.h>

#include <cmath>

#include "base/time_units.h"

namespace kelvato {

namespace {

constexpr std::int64_t kNanosPerMicro = 1000;
constexpr double kNanosPerSecond = 1e9;
constexpr double kLongestSleep = 86400;  // keeps time_t far from overflow

timespec clockNow(clockid_t clock) {
  timespec now{};
  clock_gettime(clock, &now);
  return now;
}

}  // namespace

double monotonicClockSeconds() {
  const timespec now = clockNow(CLOCK_MONOTONIC);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / kNanosPerSecond;
}

std::int64_t timeOfDayMicros(std::int64_t epochSeconds, std::int64_t micros,
                             std::int64_t utcOffsetSeconds) {
  std::int64_t second = (epochSeconds + utcOffsetSeconds) % kSecondsPerDay;
  // A remainder keeps the sign of its dividend: epoch second 0 at offset -3600 gives -3600, which
  // becomes 82800, 23:00 of the day before.
  if (second < 0) second += kSecondsPerDay;
  return second * kMicrosPerSecond + micros;
}

std::int64_t localTimeOfDayMicrosNow() {
  const timespec now = clockNow(CLOCK_REALTIME);
  tm local{};
  const std::int64_t offset = localtime_r(&now.tv_sec, &local) != nullptr ? local.tm_gmtoff : 0;
  return timeOfDayMicros(now.tv_sec, now.tv_nsec / kNanosPerMicro, offset);
}

void sleepSeconds(double seconds) {
  // Negated so that NaN returns here as well.
  if (!(seconds > 0)) return;
  const double length = std::fmin(seconds, kLongestSleep);
  const double whole = std::floor(length);
  timespec wait{};
  wait.tv_sec = static_cast<time_t>(whole);
  wait.tv_nsec = static_cast<long>((length - whole) * kNanosPerSecond);
  // No loop on EINTR: a signal should end the wait so the run can act on it.
  nanosleep(&wait, nullptr);
}

}  // namespace kelvato
