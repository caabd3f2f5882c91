#pragma once

#include <string>

namespace kelvato {

/// Removes what interrupted runs left beside `path`: entries of its folder
/// that are temporary names for its name (platform/common/temporary_names.h),
/// files of the runner's own (see isRunnersOwnFile), of a process that is
/// no longer running. Nothing else is ever removed. Best effort: what
/// cannot be removed stays.
void removeLeftoverTemporaries(const std::wstring& path);

}  // namespace kelvato
