#pragma once

#include <windows.h>

namespace kelvato {

/// Whether the file open on `file` (with READ_CONTROL) is one this program
/// may have made and may take away: a regular file (no folder, no link),
/// with one name, owned by the user the program runs as (or by the
/// default owner of its token: the Administrators of an elevated run).
/// False when any of it cannot be told.
bool isRunnersOwnFile(HANDLE file);

}  // namespace kelvato
