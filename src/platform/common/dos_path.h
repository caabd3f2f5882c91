#pragma once

#include <array>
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
/// anything else at the current directory. On a drive each component is
/// found as DOSBox finds it: by its DOS name (see dosComponentName) among
/// the DOS names DOSBox gives the directory's entries (see dosboxNames),
/// an entry that is its own DOS name taking it first; a name no entry has
/// is the DOS name, as DOSBox creates it. Elsewhere each component takes
/// the name of an existing entry that matches it without regard to ASCII
/// case (an exact match first, else the smallest by byte order), or stays
/// as formed.
/// Returns nothing when the path cannot name a host file (an unmapped drive,
/// a NUL byte), which callers treat as a missing file. `numberedNameTaken`,
/// when set, is told of each component taken by a "~N" name that another
/// listing order could give another entry: "C:\FILES\UPLOAD~1: taken as
/// uploads_2024, as DOSBox numbers this directory today".
using NumberedNameNote = std::function<void(const std::string& note)>;
std::optional<std::string> translateDosPath(std::string_view dosPath, const PathLookups& lookups,
                                            const NumberedNameNote& numberedNameTaken = {});

/// Where DOS stands: the current drive, and each drive's current directory.
struct DosPlace {
  /// A capital; nothing where DOS stands on no drive of the board's (on
  /// DOSBox's own Z:), so that a path without a drive is the host's.
  std::optional<char> drive;
  /// Index 0 is A:'s: "SF\FILES", in capitals, without drive or leading
  /// "\"; empty at the root.
  std::array<std::string, 26> directories;
};

/// `dosPath` with its drive and directory as DOS takes them from `place`:
/// "FILES\" on C: in "\SF" is "C:\SF\FILES\", "\FILES\" is
/// "C:\FILES\", "D:FILES\" is "D:\<D:'s directory>\FILES\". A path
/// that names its drive and starts at its root, or that needs a current
/// drive where there is none, is given back as it is.
std::string placedDosPath(std::string_view dosPath, const DosPlace& place);

/// The current directory (as DosPlace holds it) that "cd `path`" leaves
/// on a drive whose current one is `current`: from the root when `path`
/// starts with "\" or "/", else from `current`; "." stays, ".." goes up
/// (never above the root), names in capitals, as DOS takes them.
std::string changedDosDirectory(std::string_view current, std::string_view path);

/// The name in `entries` that `component` names: itself when present, else the
/// smallest case-insensitive match, else `component` unchanged.
std::string matchComponent(std::string_view component, const std::vector<std::string>& entries);

}  // namespace kelvato
