/*
 * Answers which host directory, SFPATH and starting place a DOSBox configuration gives the board,
 * and words the reasons when a drive or file is out of reach. The answers come from two members
 * set at construction: the configurations' names, which alone decide given(), and the setup read
 * from them. Drive letters index the setup's tables as letter - 'A', so callers must pass
 * capitals, the form dosDriveOf returns. sfPath and notFoundNote apply the same precedence to
 * SFPATH and must change together.
 */
#include "platform/common/configured_drives.h"

#include "base/ascii.h"

namespace kelvato {

namespace {

bool isSeparator(char c) { return c == '\\' || c == '/'; }

std::string driveVariable(char letter) { return std::string("KELVATO_DRIVE_") + letter; }

}  // namespace

ConfiguredDrives::ConfiguredDrives(std::vector<std::string> names, DosboxSetup setup)
    : names_(std::move(names)), setup_(std::move(setup)) {}

/// "/etc/a.conf", "/etc/a.conf or /etc/b.conf", "a, b or c".
std::string ConfiguredDrives::allNames() const {
  std::string all;
  for (std::size_t at = 0; at < names_.size(); ++at) {
    if (at > 0) all += at + 1 == names_.size() ? " or " : ", ";
    all += names_[at];
  }
  return all;
}

// The pointer leads into setup_, so it is good only while this object lives and is not assigned
// to.
const std::string* ConfiguredDrives::directory(char letter) const {
  const std::optional<MountedDrive>& drive = setup_.mounts[static_cast<std::size_t>(letter - 'A')];
  if (!drive || drive->kind != MountedDrive::Kind::kDirectory) return nullptr;
  return &drive->directory;
}

std::string ConfiguredDrives::unmappedReason(char letter) const {
  const std::string drive = std::string("drive ") + letter + ":";
  const std::string variable = driveVariable(letter);
  if (!given()) {
    return drive + " is not mapped (set " + variable + " or " + kDosboxConfigVariable + ")";
  }
  const std::optional<MountedDrive>& mounted =
      setup_.mounts[static_cast<std::size_t>(letter - 'A')];
  // The image and overlay texts run only for a mounted drive, so there this is the file and line
  // of the mount; a drive without a mount gets the list of names instead.
  const std::string where = mounted ? lineName(mounted->line) : allNames();
  if (mounted && mounted->kind == MountedDrive::Kind::kImage) {
    return drive + " is a disk image (imgmount at " + where +
           "), whose files cannot be reached (set " + variable + " to a directory that holds them)";
  }
  if (mounted && mounted->kind == MountedDrive::Kind::kOverlay) {
    return drive + " has an overlay (mount -t overlay at " + where +
           "), which is not followed (set " + variable + " to the directory the board sees)";
  }
  return drive + " is not mapped (set " + variable + ", or mount it in the [autoexec] section of " +
         where + ")";
}

std::string ConfiguredDrives::missingDirectoryReason(char letter, std::string_view directory,
                                                     bool fromVariable,
                                                     std::string_view systemReason) const {
  std::string from = driveVariable(letter);
  const std::optional<MountedDrive>& mounted =
      setup_.mounts[static_cast<std::size_t>(letter - 'A')];
  // The mount is named only when the directory did not come from the variable, which wins over it;
  // mounted is tested before its line is read.
  if (!fromVariable && given() && mounted) {
    from = "mount at " + lineName(mounted->line);
  }
  return std::string("drive ") + letter + ": is " + std::string(directory) + " (" + from +
         "), which cannot be reached: " + std::string(systemReason);
}

std::string ConfiguredDrives::sfPath(std::string_view environment) const {
  // A variable that is set but empty counts as none here, so the configuration's value still
  // applies.
  if (!environment.empty() || !setup_.board.sfPath) return std::string(environment);
  return setup_.board.sfPath->value;
}

std::string ConfiguredDrives::boardPath(std::string_view dosPath) const {
  return given() ? placedDosPath(dosPath, setup_.board.place) : std::string(dosPath);
}

std::string ConfiguredDrives::autoexecAt(const ConfigLine& line) const {
  // Number 0 marks a place without a recorded line, so the configurations are named instead.
  if (line.number == 0) return "the [autoexec] of " + allNames();
  return "the [autoexec] of " + line.file + " (line " + std::to_string(line.number) + ")";
}

/// What a path that depends on where DOS stands was taken from.
std::string ConfiguredDrives::relativeNote(const LookedFor& looked) const {
  const std::optional<char> drive = dosDriveOf(looked.dosPath);
  const std::string_view rest = drive ? looked.dosPath.substr(2) : looked.dosPath;
  const bool fromRoot = !rest.empty() && isSeparator(rest.front());
  const DosPlace& place = setup_.board.place;
  const std::optional<char> on = drive ? drive : place.drive;
  // Without a DOS place the host's current directory is the base, and a path with a drive or a
  // leading separator does not depend on it.
  if (!given() || !on) {
    if (drive || fromRoot) return {};
    if (looked.directory == looked.currentDirectory) return ", the current directory";
    return ", relative to the current directory " + std::string(looked.currentDirectory);
  }
  const std::string& directory = place.directories[static_cast<std::size_t>(*on - 'A')];
  const std::string dosDirectory = std::string(1, *on) + ":\\" + directory;
  const std::string where = autoexecAt(setup_.board.placeLine);
  if (!drive && fromRoot) {
    return ", from the root of " + std::string(1, *on) + ":, the drive " + where +
           " leaves the board on";
  }
  // Here fromRoot implies a drive in the path, which makes it complete. A drive with no directory
  // set stands at its root, and placedDosPath leaves such a path as it is, so D:FILES\x gets no
  // note.
  if (fromRoot || (drive && directory.empty())) return {};
  return ", relative to " + dosDirectory + ", where " + where + " leaves " +
         (drive ? "drive " + std::string(1, *on) + ":" : std::string("the board"));
}

std::string ConfiguredDrives::notFoundNote(const LookedFor& looked) const {
  std::string note;
  if (looked.directory)
    note = "; looked in " + std::string(*looked.directory) + relativeNote(looked);
  const std::optional<std::string_view>& environment = looked.environmentSfPath;
  if (environment && !environment->empty()) {
    return note + "; SFPATH is " + std::string(*environment) + ", from the environment";
  }
  if (const std::optional<ConfigSetting>& set = setup_.board.sfPath) {
    return note + "; SFPATH is " + set->value + ", from SET SFPATH at " + lineName(set->line);
  }
  return note + (environment ? "; SFPATH is empty" : "; SFPATH is unset");
}

std::optional<char> dosDriveOf(std::string_view dosPath) {
  // The size test must come first, since it guards both index reads; the letter test keeps the
  // result within A to Z, as the table indexes need.
  if (dosPath.size() < 2 || dosPath[1] != ':' || !isAsciiLetter(dosPath[0])) return std::nullopt;
  return toAsciiUpper(dosPath[0]);
}

}  // namespace kelvato
