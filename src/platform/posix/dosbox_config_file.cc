// The board's DOSBox configuration, as KELVATO_DOSBOX_CONF names it.
#include <cstdlib>

#include "platform/common/configured_drives.h"
#include "platform/posix/posix_file.h"

namespace kelvato {

namespace {

// Unset and empty count the same, so callers have one condition to test.
std::optional<std::string> nonEmptyVariable(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || *value == '\0') return std::nullopt;
  return std::string(value);
}

// "/etc/box.conf" gives "/etc", "/box.conf" gives "/" and "box.conf" gives ".".
std::string directoryOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

ConfiguredDrives loadConfiguredDrives() {
  const std::optional<std::string> path = nonEmptyVariable(kDosboxConfigVariable);
  // Without the variable no file is opened and no drive is configured.
  if (!path) return {};
  // The variable's name stands where a DOS path would, so a failure can show it beside the host
  // path.
  const std::unique_ptr<HostFile> file =
      openPosixFileForReading({kDosboxConfigVariable, *path, ""});
  const MountPathRules rules{isAbsolutePosixPath, nonEmptyVariable("HOME"), directoryOf(*path)};
  return ConfiguredDrives(*path, readDosboxConfig(*file, *path, rules));
}

}  // namespace kelvato
