#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelvato {

/// What path translation needs to know of the host: the directory a drive
/// letter maps to, and the names in a directory.
struct PathLookups {
  /// The host directory of drive `letter` (a capital); empty when unmapped.
  std::function<std::string(char letter)> driveDirectory;
  /// The entry names of host directory `hostDirectory`; empty when it cannot be read.
  std::function<std::vector<std::string>(const std::string& hostDirectory)> directoryEntries;
  /// Whether host path `hostPath` names an existing entry. Optional: it
  /// spares listing a directory when a name matches exactly or in capitals,
  /// as most do.
  std::function<bool(const std::string& hostPath)> entryExists;
};

/// The host path that DOS-style `dosPath` names: "\" and "/" separate,
/// "X:" starts at drive X's directory, a leading separator at the root,
/// anything else at the current directory; each component takes the name of
/// an existing entry that matches it without regard to ASCII case (an exact
/// match first, else the smallest by byte order), or stays as formed.
/// Returns nothing when the path cannot name a host file (an unmapped drive,
/// a NUL byte), which callers treat as a missing file.
std::optional<std::string> translateDosPath(std::string_view dosPath, const PathLookups& lookups);

/// The name in `entries` that `component` names: itself when present, else the
/// smallest case-insensitive match, else `component` unchanged.
std::string matchComponent(std::string_view component, const std::vector<std::string>& entries);

}  // namespace kelvato
