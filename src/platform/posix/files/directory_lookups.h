#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "platform/common/configured_drives.h"
#include "platform/common/dos_path.h"
#include "platform/posix/files/directory_walk.h"

namespace kelvato {

/// The entry names of a real host directory ("." and ".." left out); empty
/// when it cannot be read.
std::vector<std::string> listHostDirectory(const std::string& hostDirectory);

/// Whether a real host entry of that path exists (a dangling link counts).
bool hostEntryExists(const std::string& hostPath);

/// The host directories of the board's drives, found once: for each
/// letter the one that `KELVATO_DRIVE_<letter>` names when it is set and
/// not empty, else the one the configuration mounts there. The file system
/// resolves it (a name in it that is missing is missing, whatever ".."
/// follows), and a drive whose directory it does not find leads nowhere.
class BoardDrives {
 public:
  explicit BoardDrives(const ConfiguredDrives& drives);

  /// The host directory of drive `letter` (a capital); empty when it leads nowhere.
  const std::string& directory(char letter) const { return slot(letter).directory; }
  /// Why a path on drive `letter` names no host file (see
  /// ConfiguredDrives::unmappedReason and missingDirectoryReason).
  const std::string& unmappedReason(char letter) const { return slot(letter).reason; }

 private:
  struct Drive {
    std::string directory;
    std::string reason;
  };
  const Drive& slot(char letter) const { return drives_[static_cast<std::size_t>(letter - 'A')]; }

  std::array<Drive, 26> drives_;
};

/// The lookups of the real host, over `drives` and the directories in
/// `held` (each listed once, with what the run makes in it), which must
/// outlive them.
PathLookups hostPathLookups(const BoardDrives& drives, HeldDirectories& held);

}  // namespace kelvato
