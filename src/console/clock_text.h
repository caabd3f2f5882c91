#pragma once

#include <cstdint>
#include <string>

#include "base/time_units.h"

namespace kelvato {

/// The time of day `micros` after midnight as "hh:mm:ss", 24-hour, seconds
/// rounded to the nearest (half a second rounds up); 23:59:59.5 and later
/// give "00:00:00". Values outside one day are taken modulo a day.
std::string clockTextAt(std::int64_t micros);

/// How many microseconds after `micros` the text of clockTextAt next
/// changes: the next half-second boundary, 1 to 1,000,000.
std::int64_t microsUntilClockTextChanges(std::int64_t micros);

}  // namespace kelvato
