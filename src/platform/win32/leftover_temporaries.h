#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kelvato {

/// Removes what interrupted runs left beside `path`: entries of its folder
/// that are temporary names for its name (platform/common/temporary_names.h),
/// files of the runner's own (see isRunnersOwnFile), of a process that is
/// no longer running, that no live run holds (see held_file.h: the open to
/// remove one meets a sharing violation). Nothing else is ever removed. Best effort: what
/// cannot be removed stays. Returns, from the same search, the paths of
/// the ready marks for its name (its case as the folder ignores it) that
/// are files of the runner's own, newest first by last write time; they
/// are left where they are.
std::vector<std::wstring> removeLeftoverTemporaries(const std::wstring& path);

/// A fresh name for `name`'s set-aside new content, unique to this process
/// and call.
std::wstring unfinishedNameFor(std::wstring_view name);

/// Removes the file at `path` when it is the runner's own and no live run
/// holds it, checked and
/// removed through one handle, so nothing can be put in its place between.
/// Best effort.
void removeWhenRunners(const std::wstring& path);

}  // namespace kelvato
