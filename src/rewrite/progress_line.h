#pragma once

#include <string_view>

#include "console/console.h"
#include "rewrite/file_list_paths.h"
#include "run/run_state.h"

namespace kelvato {

/// Shows the area's report line: "Area #", its number, "-", the name from
/// column 13, the file count from column 45 and the byte count from column
/// 58; a display area's list path follows on the next line from column 45.
void ProgressLine(Console& console, float areaNumber, std::string_view name,
                  const AreaCounts& counts, const FileListPaths& paths);

}  // namespace kelvato
