#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/common/dosbox_config.h"

namespace kelvato {

/// The environment variable that names the board's DOSBox configuration.
inline constexpr const char* kDosboxConfigVariable = "KELVATO_DOSBOX_CONF";

/// The board's drives as its DOSBox configuration mounts them, when one is
/// given, and the word for a drive that leads nowhere. The KELVATO_DRIVE_X
/// variables, which win over the configuration, are the platform's to look
/// up.
class ConfiguredDrives {
 public:
  /// No configuration given.
  ConfiguredDrives() = default;
  /// The mounts of the configuration called `name` in messages.
  ConfiguredDrives(std::string name, DosboxMounts mounts);

  /// Whether a configuration was given.
  bool given() const { return name_.has_value(); }

  /// The host directory the configuration mounts as `letter` (a capital);
  /// nothing when it mounts no directory there.
  const std::string* directory(char letter) const;

  /// Why a path on drive `letter` names no host file, for its reason line:
  /// "drive C: is not mapped (set KELVATO_DRIVE_C or KELVATO_DOSBOX_CONF)",
  /// or what the configuration made of the drive.
  std::string unmappedReason(char letter) const;

 private:
  std::optional<std::string> name_;
  DosboxMounts mounts_{};
};

/// The drive (a capital) that DOS path `dosPath` starts with; nothing when
/// it starts with none.
std::optional<char> dosDriveOf(std::string_view dosPath);

/// The drives of the configuration that KELVATO_DOSBOX_CONF names; none
/// given when it is unset or empty. Raises Failure (kIo) when it cannot be
/// read or a mount line in it cannot be made out. Each platform has its
/// own, over its files and its paths.
ConfiguredDrives loadConfiguredDrives();

}  // namespace kelvato
