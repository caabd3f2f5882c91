#include "host/dos_path.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <span>

namespace kelvato {

namespace {

constexpr std::string_view kDriveVariablePrefix = "KELVATO_DRIVE_";

bool isSeparator(char c) { return c == '\\' || c == '/'; }

bool isAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

char asciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool equalIgnoringAsciiCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return asciiUpper(x) == asciiUpper(y);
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

std::string asciiUpperCopy(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) c = asciiUpper(c);
  return upper;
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

struct DirCloser {
  void operator()(DIR* dir) const { closedir(dir); }
};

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

std::optional<std::string> translateDosPath(std::string_view dosPath, const PathLookups& lookups) {
  if (dosPath.find('\0') != std::string_view::npos) return std::nullopt;
  std::string hostPath;
  std::string_view rest = dosPath;
  bool fromDrive = false;
  if (rest.size() >= 2 && rest[1] == ':' && isAsciiLetter(rest[0])) {
    hostPath = lookups.driveDirectory(asciiUpper(rest[0]));
    if (hostPath.empty()) return std::nullopt;
    rest.remove_prefix(2);
    fromDrive = true;
  } else if (!rest.empty() && isSeparator(rest[0])) {
    hostPath = "/";
  }
  const std::vector<std::string_view> components = componentsToWalk(rest, fromDrive);
  const auto exists = [&lookups](const std::string& path) {
    return lookups.entryExists && lookups.entryExists(path);
  };
  if (lookups.entryExists && !components.empty()) {
    // Most paths name an entry exactly as written, or are right but for the
    // last name's case or existence: one or two looks settle them.
    std::string directory = hostPath;
    for (std::string_view component : std::span(components).first(components.size() - 1)) {
      directory = joinHostPath(directory, component);
    }
    const std::string literal = joinHostPath(directory, components.back());
    if (exists(literal)) return literal;
    if (exists(directory)) {
      const std::string_view last = components.back();
      if (last == "." || last == "..") return literal;
      return joinHostPath(directory, matchOtherSpelling(directory, last, lookups));
    }
  }
  for (std::string_view component : components) {
    const std::string exact = joinHostPath(hostPath, component);
    if (component == "." || component == ".." || exists(exact)) {
      hostPath = exact;
    } else {
      hostPath = joinHostPath(hostPath, matchOtherSpelling(hostPath, component, lookups));
    }
  }
  return hostPath;
}

std::vector<std::string> listHostDirectory(const std::string& hostDirectory) {
  std::vector<std::string> names;
  std::unique_ptr<DIR, DirCloser> dir(opendir(hostDirectory.c_str()));
  if (!dir) return names;
  while (const dirent* entry = readdir(dir.get())) {
    std::string_view name = entry->d_name;
    if (name != "." && name != "..") names.emplace_back(name);
  }
  return names;
}

bool hostEntryExists(const std::string& hostPath) {
  struct stat info;
  return lstat(hostPath.c_str(), &info) == 0;
}

std::string driveDirectoryFromEnvironment(char letter) {
  const std::string name = std::string(kDriveVariablePrefix) + letter;
  const char* value = std::getenv(name.c_str());
  return value != nullptr ? std::string(value) : std::string();
}

PathLookups hostPathLookups() {
  return {driveDirectoryFromEnvironment, listHostDirectory, hostEntryExists};
}

}  // namespace kelvato
