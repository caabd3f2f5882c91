#include "platform/common/configured_drives.h"

#include "base/ascii.h"

namespace kelvato {

namespace {

bool isSeparator(char c) { return c == '\\' || c == '/'; }

std::string driveVariable(char letter) { return std::string("KELVATO_DRIVE_") + letter; }

}  // namespace

ConfiguredDrives::ConfiguredDrives(std::string name, DosboxSetup setup)
    : name_(std::move(name)), setup_(std::move(setup)) {}

const std::string* ConfiguredDrives::directory(char letter) const {
  const std::optional<MountedDrive>& drive = setup_.mounts[static_cast<std::size_t>(letter - 'A')];
  if (!drive || drive->kind != MountedDrive::Kind::kDirectory) return nullptr;
  return &drive->directory;
}

std::string ConfiguredDrives::unmappedReason(char letter) const {
  const std::string drive = std::string("drive ") + letter + ":";
  const std::string variable = driveVariable(letter);
  if (!name_) {
    return drive + " is not mapped (set " + variable + " or " + kDosboxConfigVariable + ")";
  }
  const std::optional<MountedDrive>& mounted =
      setup_.mounts[static_cast<std::size_t>(letter - 'A')];
  const std::string where = mounted ? *name_ + ":" + std::to_string(mounted->line) : *name_;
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
  if (!fromVariable && name_ && mounted) {
    from = "mount at " + *name_ + ":" + std::to_string(mounted->line);
  }
  return std::string("drive ") + letter + ": is " + std::string(directory) + " (" + from +
         "), which cannot be reached: " + std::string(systemReason);
}

std::string ConfiguredDrives::sfPath(std::string_view environment) const {
  if (!environment.empty() || !setup_.board.sfPath) return std::string(environment);
  return setup_.board.sfPath->value;
}

std::string ConfiguredDrives::boardPath(std::string_view dosPath) const {
  return name_ ? placedDosPath(dosPath, setup_.board.place) : std::string(dosPath);
}

std::string ConfiguredDrives::autoexecAt(std::size_t line) const {
  std::string words = "the [autoexec] of " + name_.value_or("");
  if (line != 0) words += " (line " + std::to_string(line) + ")";
  return words;
}

/// What a path that depends on where DOS stands was taken from.
std::string ConfiguredDrives::relativeNote(const LookedFor& looked) const {
  const std::optional<char> drive = dosDriveOf(looked.dosPath);
  const std::string_view rest = drive ? looked.dosPath.substr(2) : looked.dosPath;
  const bool fromRoot = !rest.empty() && isSeparator(rest.front());
  const DosPlace& place = setup_.board.place;
  const std::optional<char> on = drive ? drive : place.drive;
  if (!name_ || !on) {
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
    return note + "; SFPATH is " + set->value + ", from SET SFPATH at " + name_.value_or("") + ":" +
           std::to_string(set->line);
  }
  return note + (environment ? "; SFPATH is empty" : "; SFPATH is unset");
}

std::optional<char> dosDriveOf(std::string_view dosPath) {
  if (dosPath.size() < 2 || dosPath[1] != ':' || !isAsciiLetter(dosPath[0])) return std::nullopt;
  return toAsciiUpper(dosPath[0]);
}

}  // namespace kelvato
