#include "platform/common/dos_path.h"

#include "base/ascii.h"
#include "platform/common/dosbox_names.h"

#include <algorithm>
#include <memory>
#include <span>

namespace kelvato {

namespace {

bool isSeparator(char c) { return c == '\\' || c == '/'; }

bool equalIgnoringAsciiCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return toAsciiUpper(x) == toAsciiUpper(y);
         });
}

std::vector<std::string_view> splitComponents(std::string_view path) {
  std::vector<std::string_view> components;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = start;
    while (end < path.size() && !isSeparator(path[end])) ++end;
    if (end > start) components.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  return components;
}

std::string joinHostPath(const std::string& base, std::string_view name) {
  if (base.empty()) return std::string(name);
  if (base.back() == '/') return base + std::string(name);
  return base + "/" + std::string(name);
}

/// The components in walking order, without climbs above a drive's root:
/// that root has no parent, as on DOS, so a climb above it stays there
/// rather than leaving the directory the drive stands for.
std::vector<std::string_view> componentsToWalk(std::string_view path, bool fromDrive) {
  std::vector<std::string_view> components;
  std::ptrdiff_t depth = 0;  // names below the drive's directory
  for (std::string_view component : splitComponents(path)) {
    if (component == ".." && fromDrive && depth == 0) continue;
    if (component == "..") {
      --depth;
    } else if (component != ".") {
      ++depth;
    }
    components.push_back(component);
  }
  return components;
}

/// The name in host directory `hostPath` that `component` names (see
/// matchComponent) when it is not there as written, reading the directory
/// only when it must.
std::string matchOtherSpelling(const std::string& hostPath, std::string_view component,
                               const PathLookups& lookups) {
  if (lookups.entryExists) {
    // The capitals are the smallest spelling by byte order, so when no exact
    // match exists they are the match, as names copied from DOS mostly are.
    const std::string upper = asciiUpperCopy(component);
    if (upper != component && lookups.entryExists(joinHostPath(hostPath, upper))) return upper;
  }
  return matchComponent(component, lookups.directoryEntries(hostPath.empty() ? "." : hostPath));
}

}  // namespace

std::string matchComponent(std::string_view component, const std::vector<std::string>& entries) {
  const std::string* best = nullptr;
  for (const std::string& entry : entries) {
    if (entry == component) return entry;
    if (equalIgnoringAsciiCase(entry, component) && (best == nullptr || entry < *best)) {
      best = &entry;
    }
  }
  return best != nullptr ? *best : std::string(component);
}

namespace {

/// Where a path starts on the host, and what is left to walk.
struct PathStart {
  std::string hostPath;  // a drive's directory, "/", or empty (current directory)
  std::string_view rest;
  bool fromDrive = false;
};

/// The start of `dosPath`; nothing for a drive with no directory.
std::optional<PathStart> startOf(std::string_view dosPath, const PathLookups& lookups) {
  PathStart start{{}, dosPath, false};
  if (dosPath.size() >= 2 && dosPath[1] == ':' && isAsciiLetter(dosPath[0])) {
    start.hostPath = lookups.driveDirectory(toAsciiUpper(dosPath[0]));
    if (start.hostPath.empty()) return std::nullopt;
    start.rest.remove_prefix(2);
    start.fromDrive = true;
  } else if (!dosPath.empty() && isSeparator(dosPath[0])) {
    start.hostPath = "/";
  }
  return start;
}

bool entryExists(const PathLookups& lookups, const std::string& path) {
  return lookups.entryExists && lookups.entryExists(path);
}

/// Most paths name an entry exactly as written, or are right but for the
/// last name's case or existence: one or two looks settle them. Nothing
/// when the directory itself must be walked.
std::optional<std::string> settledByLooking(const std::string& hostPath,
                                            const std::vector<std::string_view>& components,
                                            const PathLookups& lookups) {
  if (!lookups.entryExists || components.empty()) return std::nullopt;
  std::string directory = hostPath;
  for (std::string_view component : std::span(components).first(components.size() - 1)) {
    directory = joinHostPath(directory, component);
  }
  const std::string literal = joinHostPath(directory, components.back());
  if (entryExists(lookups, literal)) return literal;
  if (!entryExists(lookups, directory)) return std::nullopt;
  const std::string_view last = components.back();
  if (last == "." || last == "..") return literal;
  return joinHostPath(directory, matchOtherSpelling(directory, last, lookups));
}

std::vector<std::string> listing(const std::string& hostPath, const PathLookups& lookups) {
  return lookups.directoryEntries(hostPath.empty() ? "." : hostPath);
}

/// The entry of host directory `hostPath` that DOSBox takes for DOS name
/// `dosName` (shown as `shownPath`), or `dosName` where none has it.
std::string matchDosName(const std::string& hostPath, const std::string& dosName,
                         const std::string& shownPath, const PathLookups& lookups,
                         const NumberedNameNote& numberedNameTaken) {
  std::vector<std::string> entries = listing(hostPath, lookups);
  // An entry that is its own DOS name keeps it, whichever twin the
  // system lists first.
  std::stable_partition(entries.begin(), entries.end(),
                        [](const std::string& entry) { return dosComponentName(entry) == entry; });
  const std::vector<std::string> names = dosboxNames(entries);
  const auto found = std::find(names.begin(), names.end(), dosName);
  if (found == names.end()) return dosName;
  const auto index = static_cast<std::size_t>(found - names.begin());
  if (numberedNameTaken && numberRestsOnOrder(entries, index, dosName)) {
    numberedNameTaken(shownPath + ": taken as " + entries[index] +
                      ", as DOSBox numbers this directory today");
  }
  return entries[index];
}

/// A path on a drive, walked as DOSBox walks it. `drive` is the letter as
/// DOS shows it.
std::string walkOnDrive(std::string hostPath, char drive,
                        const std::vector<std::string_view>& components, const PathLookups& lookups,
                        const NumberedNameNote& numberedNameTaken) {
  std::vector<std::string> dosNames;
  std::string whole = hostPath;
  for (std::string_view component : components) {
    dosNames.push_back(component == "." || component == ".." ? std::string(component)
                                                             : dosComponentName(component));
    whole = joinHostPath(whole, dosNames.back());
  }
  // Names copied from DOS are mostly there as DOS writes them: one look.
  if (!dosNames.empty() && entryExists(lookups, whole)) return whole;
  std::string shown = std::string(1, drive) + ":";
  // While every name so far was there as DOS names it, the path is the one
  // just looked at, so its last name is known to be missing.
  bool asNamed = lookups.entryExists != nullptr;
  for (std::size_t i = 0; i < dosNames.size(); ++i) {
    const std::string& dosName = dosNames[i];
    shown += "\\" + dosName;
    const std::string exact = joinHostPath(hostPath, dosName);
    const bool knownMissing = asNamed && i + 1 == dosNames.size();
    if (dosName == "." || dosName == ".." || (!knownMissing && entryExists(lookups, exact))) {
      hostPath = exact;
    } else {
      const std::string name = matchDosName(hostPath, dosName, shown, lookups, numberedNameTaken);
      asNamed = asNamed && name == dosName;
      hostPath = joinHostPath(hostPath, name);
    }
  }
  return hostPath;
}

}  // namespace

std::string placedDosPath(std::string_view dosPath, const DosPlace& place) {
  const bool hasDrive = dosPath.size() >= 2 && dosPath[1] == ':' && isAsciiLetter(dosPath[0]);
  const std::optional<char> drive = hasDrive ? toAsciiUpper(dosPath[0]) : place.drive;
  std::string_view rest = hasDrive ? dosPath.substr(2) : dosPath;
  if (!drive) return std::string(dosPath);
  std::string placed = std::string(1, *drive) + ":";
  if (!rest.empty() && isSeparator(rest.front())) return placed + std::string(rest);
  const std::string& directory = place.directories[static_cast<std::size_t>(*drive - 'A')];
  if (hasDrive && directory.empty()) return std::string(dosPath);
  placed += '\\';
  if (!directory.empty()) placed += directory + '\\';
  return placed + std::string(rest);
}

std::string changedDosDirectory(std::string_view current, std::string_view path) {
  std::vector<std::string> names;
  if (path.empty() || !isSeparator(path.front())) {
    for (std::string_view name : splitComponents(current)) names.emplace_back(name);
  }
  for (std::string_view name : splitComponents(path)) {
    if (name == ".") continue;
    if (name == "..") {
      if (!names.empty()) names.pop_back();
      continue;
    }
    names.push_back(asciiUpperCopy(name));
  }
  std::string directory;
  for (const std::string& name : names) {
    if (!directory.empty()) directory += '\\';
    directory += name;
  }
  return directory;
}

std::optional<std::string> translateDosPath(std::string_view dosPath, const PathLookups& lookups,
                                            const NumberedNameNote& numberedNameTaken) {
  if (dosPath.find('\0') != std::string_view::npos) return std::nullopt;
  std::optional<PathStart> start = startOf(dosPath, lookups);
  if (!start) return std::nullopt;
  const std::vector<std::string_view> components = componentsToWalk(start->rest, start->fromDrive);
  if (start->fromDrive) {
    return walkOnDrive(start->hostPath, toAsciiUpper(dosPath[0]), components, lookups,
                       numberedNameTaken);
  }
  if (auto settled = settledByLooking(start->hostPath, components, lookups)) return settled;
  std::string hostPath = start->hostPath;
  for (std::string_view component : components) {
    const std::string exact = joinHostPath(hostPath, component);
    if (component == "." || component == ".." || entryExists(lookups, exact)) {
      hostPath = exact;
    } else {
      hostPath = joinHostPath(hostPath, matchOtherSpelling(hostPath, component, lookups));
    }
  }
  return hostPath;
}

}  // namespace kelvato
