/*
 * Turns a table of DOSBox mounts into a host directory for a drive letter, or into the reason
 * there is none. Both lookups index the table by distance from 'A', so they need the capital that
 * dosDriveOf returns.
 */
#include "platform/common/configured_drives.h"

#include "base/ascii.h"

namespace kelvato {

ConfiguredDrives::ConfiguredDrives(std::string name, DosboxMounts mounts)
    : name_(std::move(name)), mounts_(std::move(mounts)) {}

const std::string* ConfiguredDrives::directory(char letter) const {
  // 'C' selects slot 2; a lower-case 'c' would give 34, so callers must pass capitals.
  const std::optional<MountedDrive>& drive = mounts_[static_cast<std::size_t>(letter - 'A')];
  if (!drive || drive->kind != MountedDrive::Kind::kDirectory) return nullptr;
  // The pointer leads into mounts_, so it must not outlive this object.
  return &drive->directory;
}

std::string ConfiguredDrives::unmappedReason(char letter) const {
  const std::string drive = std::string("drive ") + letter + ":";
  const std::string variable = std::string("KELVATO_DRIVE_") + letter;
  if (!name_) {
    return drive + " is not mapped (set " + variable + " or " + kDosboxConfigVariable + ")";
  }
  // Reading *name_ below relies on the early return above.
  const std::optional<MountedDrive>& mounted = mounts_[static_cast<std::size_t>(letter - 'A')];
  const std::string where = mounted ? *name_ + ":" + std::to_string(mounted->line) : *name_;
  if (mounted && mounted->kind == MountedDrive::Kind::kImage) {
    return drive + " is a disk image (imgmount at " + where +
           "), whose files cannot be reached (set " + variable + " to a directory that holds them)";
  }
  if (mounted && mounted->kind == MountedDrive::Kind::kOverlay) {
    return drive + " has an overlay (mount -t overlay at " + where +
           "), which is not followed (set " + variable + " to the directory the board sees)";
  }
  // A directory mount would end up here too, so ask only after directory() returned null.
  return drive + " is not mapped (set " + variable + ", or mount it in the [autoexec] section of " +
         where + ")";
}

std::optional<char> dosDriveOf(std::string_view dosPath) {
  if (dosPath.size() < 2 || dosPath[1] != ':' || !isAsciiLetter(dosPath[0])) return std::nullopt;
  return toAsciiUpper(dosPath[0]);
}

}  // namespace kelvato
