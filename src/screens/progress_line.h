#pragma once

#include <string_view>

#include "console/console.h"

namespace kelvato {

/// Shows the area's report line: "Area #", its number, "-", the name from
/// column 13, the file count from column 45 and the byte count from column
/// 58; a display area's list path (empty for other areas) follows on the
/// next line from column 45.
void ProgressLine(Console& console, float areaNumber, std::string_view name, float areaFiles,
                  float areaBytes, std::string_view displayListPath);

}  // namespace kelvato
