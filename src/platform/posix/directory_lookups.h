#pragma once

#include <array>
#include <list>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "platform/common/configured_drives.h"
#include "platform/common/dos_path.h"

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

/// The names of the directories a run looks names up in, each read once
/// and kept for the run: an area's list, its backup and their temporaries
/// are looked up several times an area, always in the same directory. A
/// file the run makes is added to its directory's listing as it is made,
/// so another spelling of its name finds it as before (two display lists
/// sharing one backup). The last few directories are kept, so a board of
/// many areas holds only those it is working in.
class DirectoryListings {
 public:
  /// Whether host path `hostPath` names an existing entry, from its
  /// directory's listing; asked of the file system when the directory
  /// cannot be read or the name is "." or "..".
  bool entryExists(const std::string& hostPath);
  /// The entry names of `hostDirectory`; empty when it cannot be read.
  std::vector<std::string> entries(const std::string& hostDirectory);
  /// Adds the entry the run is making at `hostPath` to its directory's listing.
  void noteMade(const std::string& hostPath);
  /// Forgets every listing (what a run read with other rights is not theirs).
  void forget() { kept_.clear(); }

 private:
  struct Listing {
    std::string directory;
    std::vector<std::string> names;
    std::unordered_set<std::string> lookup;
  };
  /// The listing of `hostDirectory`, read when it is not kept; nothing when it cannot be read.
  const Listing* listing(const std::string& hostDirectory);

  std::list<Listing> kept_;  // most recently used first
};

/// The lookups of the real host, over `drives` and `listings`, which must outlive them.
PathLookups hostPathLookups(const BoardDrives& drives, DirectoryListings& listings);

}  // namespace kelvato
