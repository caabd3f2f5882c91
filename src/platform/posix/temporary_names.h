#pragma once

#include <string>
#include <string_view>

#include "platform/common/temporary_names.h"

namespace kelvato {

/// A fresh temporary name for `name`, unique to this process and call.
std::string temporaryNameFor(std::string_view name);

/// Removes what interrupted runs left beside `hostPath`: entries of its
/// directory that are temporary names for its name, regular files owned by
/// the runner, with one link, of a process that is gone. Nothing else is
/// ever removed. Best effort: what cannot be removed stays.
void removeLeftoverTemporaries(const std::string& hostPath);

}  // namespace kelvato
