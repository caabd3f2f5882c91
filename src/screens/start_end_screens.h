#pragma once

#include "console/console.h"

namespace kelvato {

/// Clears the screen and shows the program's title, the maker's notice and
/// the "Reading ..." line; leaves colours 7 on 0 in force.
void showBanner(Console& console);

/// Shows the number of areas and the grand totals of files and bytes, then
/// pauses 3 seconds.
void printSummary(Console& console, float areas, float files, float bytes);

}  // namespace kelvato
