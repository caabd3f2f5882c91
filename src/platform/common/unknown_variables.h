#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kelvato {

/// For an environment variable `name` that is set: when it starts as the
/// program's own do ("KELVATO_", in any case) and is none of them, the
/// notice for the operator, naming the nearest one: "KELVATO_DOSBOX_CFG is
/// none of this program's variables and is ignored; the nearest is
/// KELVATO_DOSBOX_CONF". Nothing for any other variable. Where the system
/// looks names up without regard to case (Windows), `namesIgnoreCase`
/// lets "kelvato_hold" be KELVATO_HOLD.
std::optional<std::string> unknownVariableNotice(std::string_view name, bool namesIgnoreCase);

}  // namespace kelvato
