#pragma once

namespace kelvato {

/// The run's grand totals; single precision, rounded after every addition.
struct RunTotals {
  float areaNumber = 0;  // records read so far, skipped areas included
  float totalFiles = 0;
  float totalBytes = 0;
};

/// The counts of the area being, or last, processed.
struct AreaCounts {
  float areaFiles = 0;
  float areaBytes = 0;
};

/// The route a failure takes at this moment.
enum class ErrorRoute { kNone, kConfigMissing, kListMissing, kCritical };

/// The state the run owns for its whole life.
struct RunState {
  RunTotals totals;
  AreaCounts counts;
  ErrorRoute route = ErrorRoute::kNone;
};

/// Sets the armed route.
inline void armRoute(RunState& state, ErrorRoute route) { state.route = route; }

}  // namespace kelvato
