// The board's DOSBox configurations, as KELVATO_DOSBOX_CONF names them.
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "platform/common/configured_drives.h"
#include "platform/posix/files/posix_file.h"

namespace kelvato {

namespace {

std::optional<std::string> nonEmptyVariable(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || *value == '\0') return std::nullopt;
  return std::string(value);
}

// The result is never empty: "dosbox.conf" gives ".", "/dosbox.conf" gives "/" and
// "/etc/dosbox.conf" gives "/etc".
std::string directoryOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

/// The files of a list written as PATH is: ":" between them, empty ones
/// passed over.
std::vector<std::string> filesOf(const std::string& list) {
  std::vector<std::string> files;
  std::size_t start = 0;
  // Past the last colon find returns npos, which min cuts to the size, so start ends at size + 1
  // and the loop stops. In "a::b" the part at 0 is a, the one at 2 is empty and skipped, and the
  // one at 3 is b.
  while (start <= list.size()) {
    const std::size_t colon = std::min(list.find(':', start), list.size());
    if (colon > start) files.push_back(list.substr(start, colon - start));
    start = colon + 1;
  }
  return files;
}

}  // namespace

ConfiguredDrives loadConfiguredDrives() {
  const std::optional<std::string> list = nonEmptyVariable(kDosboxConfigVariable);
  if (!list) return {};
  std::vector<std::string> files = filesOf(*list);
  // A value such as ":" is set yet names no file; files.back() below needs at least one.
  if (files.empty()) return {};
  const MountPathRules rules{isAbsolutePosixPath, nonEmptyVariable("HOME"),
                             directoryOf(files.back())};
  DosboxSetup setup = readDosboxConfigs(
      files,
      [&](std::size_t at) {
        return openPosixFileForReading({kDosboxConfigVariable, files[at], ""});
      },
      rules);
  // Moved only now, because the callback above indexes files by reference.
  return ConfiguredDrives(std::move(files), std::move(setup));
}

}  // namespace kelvato
