#pragma once

#include <string>

#include "platform/posix/rights/board_rights.h"

namespace kelvato {

/// The places of `hostPath` (see BoardPlaces), found by walking it name by
/// name from "/" (a relative path from the current directory) as the
/// system resolves it, links followed. Only looks at entries (lstat,
/// readlink, the access list's attribute): opens no file. The walk ends at
/// a name that is missing or cannot be looked at, or after as many links
/// as the system follows, where an open of the path would fail. Raises
/// Failure (kIo) when the current directory or "/" cannot be told.
BoardPlaces placesOnTheWay(const std::string& hostPath);

}  // namespace kelvato
