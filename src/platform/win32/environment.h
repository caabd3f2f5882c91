#pragma once

#include <optional>
#include <string>

namespace kelvato {

/// The value of the environment variable `name` (GetEnvironmentVariableW,
/// so the name is matched as Windows matches it, without regard to case);
/// nothing when it is not set. An empty value is set.
std::optional<std::wstring> environmentVariable(const std::wstring& name);

}  // namespace kelvato
