#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/common/temporary_names.h"
#include "platform/posix/files/held_directory.h"

namespace kelvato {

/// A fresh temporary name for `name`, unique to this process and call.
std::string temporaryNameFor(std::string_view name);

/// A fresh ready mark's name for `name`, unique to this process and call.
std::string readyNameFor(std::string_view name);

/// A fresh name for `name`'s set-aside new content, unique to this process
/// and call.
std::string unfinishedNameFor(std::string_view name);

/// Removes what interrupted runs left beside the file at `place`: entries
/// of its directory that are temporary names for its name, regular files
/// with one link (or second names of the file itself), of a process that
/// is gone and whose lock no live run holds, owned by the runner or by the
/// file's owner (whom a root run gives its temporaries). Nothing else is
/// ever removed. Best effort: what cannot be removed stays.
/// Returns, from the same pass, the names of the ready marks for its name
/// that are the runner's regular files with one link, newest first by
/// modification time; they are left where they are.
std::vector<std::string> removeLeftoverTemporaries(const Place& place);

/// Removes the ready mark at `mark` when it still is one of the runner's
/// (as removeLeftoverTemporaries names them). Best effort.
void removeRunnersReadyMark(const Place& mark);

}  // namespace kelvato
