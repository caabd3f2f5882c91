#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/common/dosbox_config.h"

namespace kelvato {

/// The environment variable that names the board's DOSBox configuration.
inline constexpr const char* kDosboxConfigVariable = "KELVATO_DOSBOX_CONF";

/// Where a file that is not found was looked for, for its reason line.
struct LookedFor {
  std::string_view dosPath;  // as the program used it
  /// The host directory its host path is in, from the root; none when
  /// the path names no host file.
  std::optional<std::string_view> directory;
  std::string_view currentDirectory;  // the host's, from the root
  /// SFPATH's value in the environment; none when it is unset.
  std::optional<std::string_view> environmentSfPath;
};

/// The board as its DOSBox configuration sets it up, when one is given:
/// its drives, its SFPATH and where DOS stands when the board starts, and
/// the words for a drive that leads nowhere and a file that is not found.
/// The KELVATO_DRIVE_X variables, which win over the configuration, are
/// the platform's to look up.
class ConfiguredDrives {
 public:
  /// No configuration given.
  ConfiguredDrives() = default;
  /// What the configurations called `names` in messages (one at least),
  /// read in that order, set up.
  ConfiguredDrives(std::vector<std::string> names, DosboxSetup setup);

  /// Whether a configuration was given.
  bool given() const { return !names_.empty(); }

  /// The host directory the configuration mounts as `letter` (a capital);
  /// nothing when it mounts no directory there.
  const std::string* directory(char letter) const;

  /// Why a path on drive `letter` names no host file, for its reason line:
  /// "drive C: is not mapped (set KELVATO_DRIVE_C or KELVATO_DOSBOX_CONF)",
  /// or what the configuration made of the drive.
  std::string unmappedReason(char letter) const;

  /// Why drive `letter` leads nowhere when the directory it is mapped to,
  /// by KELVATO_DRIVE_<letter> or else the configuration, cannot be
  /// reached: "drive C: is /x/../bbs (KELVATO_DRIVE_C), which cannot be
  /// reached: No such file or directory", `systemReason` last.
  std::string missingDirectoryReason(char letter, std::string_view directory, bool fromVariable,
                                     std::string_view systemReason) const;

  /// SFPATH as the board has it: `environment` (the variable's value)
  /// when it is not empty, else what the configuration's "SET SFPATH="
  /// leaves; empty when neither sets it.
  std::string sfPath(std::string_view environment) const;

  /// `dosPath` as the board takes it: with the drive and directory the
  /// configuration starts the board in (placedDosPath); as it is without
  /// a configuration.
  std::string boardPath(std::string_view dosPath) const;

  /// What a reason for a file that is not found ends with: "; looked in
  /// <directory>", what a relative path was taken from, and where SFPATH
  /// came from ("; SFPATH is C:\SF, from the environment", "...from
  /// <configuration>:12", "; SFPATH is unset").
  std::string notFoundNote(const LookedFor& looked) const;

 private:
  std::string relativeNote(const LookedFor& looked) const;
  std::string autoexecAt(const ConfigLine& line) const;
  std::string allNames() const;

  std::vector<std::string> names_;
  DosboxSetup setup_{};
};

/// The drive (a capital) that DOS path `dosPath` starts with; nothing when
/// it starts with none.
std::optional<char> dosDriveOf(std::string_view dosPath);

/// The drives of the configurations that KELVATO_DOSBOX_CONF names, as
/// PATH names directories (":" between them on POSIX, ";" on Windows; an
/// empty one is passed over), read in that order as DOSBox reads its
/// -conf files; none given when it names none. Raises Failure (kIo) when
/// one cannot be read or a line in them cannot be used. Each platform has
/// its own, over its files and its paths.
ConfiguredDrives loadConfiguredDrives();

}  // namespace kelvato
