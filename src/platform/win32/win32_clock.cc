#include "platform/win32/win32_clock.h"

#include <windows.h>

#include "base/time_units.h"

namespace kelvato {

namespace {
constexpr std::uint64_t kTicksPerMicro = 10;
constexpr std::uint64_t kTicksPerDay = static_cast<std::uint64_t>(kMicrosPerDay) * kTicksPerMicro;
}  // namespace

double monotonicClockSeconds() {
  // Both are fixed at boot and never fail on any Windows that runs this.
  LARGE_INTEGER frequency{};
  LARGE_INTEGER count{};
  QueryPerformanceFrequency(&frequency);
  QueryPerformanceCounter(&count);
  return static_cast<double>(count.QuadPart) / static_cast<double>(frequency.QuadPart);
}

std::int64_t timeOfDayMicrosOfLocalTicks(std::uint64_t localTicks) {
  // Every day since 1601 began at a multiple of a day's ticks.
  return static_cast<std::int64_t>((localTicks % kTicksPerDay) / kTicksPerMicro);
}

std::int64_t localTimeOfDayMicrosNow() {
  FILETIME utc{};
  GetSystemTimePreciseAsFileTime(&utc);
  FILETIME local{};
  if (!FileTimeToLocalFileTime(&utc, &local)) local = utc;
  return timeOfDayMicrosOfLocalTicks((static_cast<std::uint64_t>(local.dwHighDateTime) << 32) |
                                     local.dwLowDateTime);
}

}  // namespace kelvato
