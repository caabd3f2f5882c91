#pragma once

#include <string_view>

#include "console/console.h"

namespace kelvato {

/// SFFAREA.DAT could not be opened: cleared screen, alarm, five lines of
/// advice, a 10-second pause.
void ConfigMissingScreen(Console& console);

/// An area's list could not be opened: below the progress lines, alarm,
/// the area's name in the report, a 5-second pause.
void AreaListMissingScreen(Console& console, std::string_view name);

/// Anything else failed: cleared screen, alarm, the advice and a contact
/// line, a 10-second pause.
void CriticalErrorScreen(Console& console);

}  // namespace kelvato
