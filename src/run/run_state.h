#pragma once

#include "rewrite/area_report.h"

namespace kelvato {

/// The run's grand totals; single precision, rounded after every addition.
struct RunTotals {
  float areaNumber = 0;  // records read so far, skipped areas included
  float totalFiles = 0;
  float totalBytes = 0;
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

/// The route of a failure that struck processArea at `stage`: the list
/// could not be opened, or anything else.
constexpr ErrorRoute routeFor(AreaStage stage) {
  return stage == AreaStage::kOpeningList ? ErrorRoute::kListMissing : ErrorRoute::kCritical;
}

}  // namespace kelvato
