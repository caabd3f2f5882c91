#pragma once

#include <string>
#include <string_view>

#include "platform/common/configured_drives.h"

namespace kelvato {

/// The folder of the board's drive `letter` (a capital): the one that
/// KELVATO_DRIVE_<letter> names when it is set and not empty, else the one
/// `drives` mounts there; empty when neither does, which without a
/// configuration leaves the letter the machine's own drive.
std::wstring boardDriveDirectory(char letter, const ConfiguredDrives& drives);

/// The UTF-16 text of a configuration's bytes: as UTF-8 when they are valid
/// UTF-8, else in the ANSI code page, as DOSBox builds read them.
std::wstring wideFromConfigText(std::string_view text);

}  // namespace kelvato
