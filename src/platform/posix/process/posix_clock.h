#pragma once

#include <cstdint>

namespace kelvato {

/// Seconds on CLOCK_MONOTONIC.
double monotonicClockSeconds();

/// The local time of day in microseconds since midnight (0 to 86,399,999,999),
/// from CLOCK_REALTIME and the local time zone's offset.
std::int64_t localTimeOfDayMicrosNow();

/// The time of day of `epochSeconds` plus `micros` at `utcOffsetSeconds` east
/// of UTC, in microseconds since local midnight.
std::int64_t timeOfDayMicros(std::int64_t epochSeconds, std::int64_t micros,
                             std::int64_t utcOffsetSeconds);

/// Sleeps about `seconds` (nothing for none or fewer); returns early when a
/// signal arrives.
void sleepSeconds(double seconds);

}  // namespace kelvato
