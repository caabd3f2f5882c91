#pragma once

#include <string>
#include <vector>

#include "platform/common/dos_path.h"

namespace kelvato {

/// The entry names of a real host directory ("." and ".." left out); empty
/// when it cannot be read.
std::vector<std::string> listHostDirectory(const std::string& hostDirectory);

/// Whether a real host entry of that path exists (a dangling link counts).
bool hostEntryExists(const std::string& hostPath);

/// The host directory that `KELVATO_DRIVE_<letter>` names; empty when unset.
std::string driveDirectoryFromEnvironment(char letter);

/// The lookups of the real host.
PathLookups hostPathLookups();

}  // namespace kelvato
