#pragma once

#include <string>
#include <vector>

namespace kelvato {

/// Removes what interrupted runs left beside `path`: entries of its folder
/// that are temporary names for its name (platform/common/temporary_names.h),
/// files of the runner's own (see isRunnersOwnFile), of a process that is
/// no longer running. Nothing else is ever removed. Best effort: what
/// cannot be removed stays. Returns, from the same search, the paths of
/// the ready marks for its name (its case as the folder ignores it) that
/// are files of the runner's own, newest first by last write time; they
/// are left where they are.
std::vector<std::wstring> removeLeftoverTemporaries(const std::wstring& path);

/// Removes the file at `path` when it is the runner's own, checked and
/// removed through one handle, so nothing can be put in its place between.
/// Best effort.
void removeWhenRunners(const std::wstring& path);

}  // namespace kelvato
