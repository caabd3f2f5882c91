#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/common/temporary_names.h"

namespace kelvato {

/// A fresh temporary name for `name`, unique to this process and call.
std::string temporaryNameFor(std::string_view name);

/// A fresh ready mark's name for `name`, unique to this process and call.
std::string readyNameFor(std::string_view name);

/// A fresh name for `name`'s set-aside new content, unique to this process
/// and call.
std::string unfinishedNameFor(std::string_view name);

/// Removes what interrupted runs left beside `hostPath`: entries of its
/// directory that are temporary names for its name, regular files with one
/// link (or second names of the file at `hostPath` itself), of a process
/// that is gone and whose lock no live run holds, owned by the runner or by
/// the owner of the file at `hostPath` (whom a root run gives its
/// temporaries). Nothing else is ever removed. Best effort: what cannot be
/// removed stays.
/// Returns, from the same pass, the paths of the ready marks for its name
/// that are the runner's regular files with one link, newest first by
/// modification time; they are left where they are.
std::vector<std::string> removeLeftoverTemporaries(const std::string& hostPath);

/// Removes the ready mark at `path` when it still is one of the runner's
/// (as removeLeftoverTemporaries returns them). Best effort.
void removeRunnersReadyMark(const std::string& path);

}  // namespace kelvato
