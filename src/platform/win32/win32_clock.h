#pragma once

#include <cstdint>

namespace kelvato {

/// Seconds on the performance counter, which only moves forward.
double monotonicClockSeconds();

/// The local time of day in microseconds since midnight (0 to
/// 86,399,999,999), from the precise system time and the time zone's
/// current offset.
std::int64_t localTimeOfDayMicrosNow();

/// The time of day of a local FILETIME (100-nanosecond ticks since the
/// local midnight that began 1601), in microseconds since local midnight.
std::int64_t timeOfDayMicrosOfLocalTicks(std::uint64_t localTicks);

}  // namespace kelvato
