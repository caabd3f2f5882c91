#pragma once

#include <optional>
#include <string_view>

#include "console/console.h"

namespace kelvato {

/// The variable that overrides whether the screens are held.
inline constexpr std::string_view kHoldVariable = "KELVATO_HOLD";

/// Whether the screens are held, for the value of KELVATO_HOLD: "1" always,
/// "0" never, empty (or unset) only when standard output is a terminal, as
/// nobody reads a log or /dev/null while the run waits. Nothing for any
/// other value.
std::optional<Holding> holdingFor(std::string_view holdValue, bool outputIsTerminal);

}  // namespace kelvato
