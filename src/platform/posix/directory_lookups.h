#pragma once

#include <string>
#include <vector>

#include "platform/common/configured_drives.h"
#include "platform/common/dos_path.h"

namespace kelvato {

/// The entry names of a real host directory ("." and ".." left out); empty
/// when it cannot be read.
std::vector<std::string> listHostDirectory(const std::string& hostDirectory);

/// Whether a real host entry of that path exists (a dangling link counts).
bool hostEntryExists(const std::string& hostPath);

/// The host directory of the board's drive `letter`: the one that
/// `KELVATO_DRIVE_<letter>` names when it is set and not empty, else the one
/// `drives` mounts there; empty when neither does.
std::string boardDriveDirectory(char letter, const ConfiguredDrives& drives);

/// The lookups of the real host, over the drives of `drives`, which must
/// outlive them.
PathLookups hostPathLookups(const ConfiguredDrives& drives);

}  // namespace kelvato
