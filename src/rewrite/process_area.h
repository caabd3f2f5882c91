#pragma once

#include <string_view>

#include "console/console.h"
#include "host/host.h"
#include "run/run_state.h"
#include "spitfire/area_file.h"

namespace kelvato {

/// Counts, backs up, reports and rewrites the list of one area. Numbers the
/// area first; arms list-missing around opening the list and critical after.
/// A failure raises Failure for the run to route; when it strikes while the
/// list is being rewritten, the list is first restored from its backup.
void processArea(Host& host, Console& console, RunState& state, const AreaRecord& record,
                 std::string_view commandTitle);

}  // namespace kelvato
