#pragma once

#include <string_view>

#include "console/console.h"
#include "host/host.h"
#include "rewrite/area_report.h"
#include "spitfire/area_file.h"

namespace kelvato {

/// Counts, backs up, reports and rewrites the list of area `areaNumber`,
/// reporting in `report` how far it got. A failure raises Failure for the
/// run to route; whatever happens, the list is whole: the new list is put
/// in place of the old one at once, or (where the host cannot replace it)
/// written in place and restored from its backup when that fails. A list
/// that changed while it was processed is left as it now is.
void processArea(Host& host, Console& console, const AreaRecord& record, float areaNumber,
                 std::string_view commandTitle, AreaReport& report);

}  // namespace kelvato
