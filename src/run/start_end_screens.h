#pragma once

#include "console/console.h"
#include "run/run_state.h"

namespace kelvato {

/// Clears the screen and shows the program's title, the maker's notice and
/// the "Reading ..." line; leaves colours 7 on 0 in force.
void showBanner(Console& console);

/// Shows the area count and the grand totals, then pauses 3 seconds.
void printSummary(Console& console, const RunTotals& totals);

}  // namespace kelvato
