/*
 * Resolves drive letters to host directories and supplies the lookups that DOS path resolution
 * runs on. BoardDrives reads the environment and the configuration once, in its constructor, and
 * afterwards only hands out the results. Listing and existence questions from hostPathLookups go
 * to the shared HeldDirectories, whereas listHostDirectory and hostEntryExists ask the file system
 * afresh on each call.
 */
#include "platform/posix/files/directory_lookups.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <memory>

#include "platform/posix/files/descriptor_io.h"
#include "platform/posix/files/file_names.h"

namespace kelvato {

namespace {

constexpr std::string_view kDriveVariablePrefix = "KELVATO_DRIVE_";

// unique_ptr calls its deleter only for a non-null pointer, so a failed opendir does not lead to a
// closedir.
struct DirCloser {
  void operator()(DIR* dir) const { closedir(dir); }
};

}  // namespace

namespace {

std::optional<std::vector<std::string>> readHostDirectory(const std::string& hostDirectory) {
  std::unique_ptr<DIR, DirCloser> dir(opendir(hostDirectory.c_str()));
  if (!dir) return std::nullopt;
  std::vector<std::string> names;
  while (const dirent* entry = readdir(dir.get())) {
    std::string_view name = entry->d_name;
    if (name != "." && name != "..") names.emplace_back(name);
  }
  return names;
}

}  // namespace

std::vector<std::string> listHostDirectory(const std::string& hostDirectory) {
  return readHostDirectory(hostDirectory).value_or(std::vector<std::string>{});
}

bool hostEntryExists(const std::string& hostPath) {
  struct stat info;
  return lstat(hostPath.c_str(), &info) == 0;
}

BoardDrives::BoardDrives(const ConfiguredDrives& drives) {
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    Drive& drive = drives_[static_cast<std::size_t>(letter - 'A')];
    const std::string name = std::string(kDriveVariablePrefix) + letter;
    const char* value = std::getenv(name.c_str());
    // A variable that is set but empty counts as unset, so the configured mount still applies to
    // that letter.
    const bool fromVariable = value != nullptr && *value != '\0';
    const std::string* mounted = drives.directory(letter);
    drive.directory = fromVariable ? value : mounted != nullptr ? *mounted : std::string();
    if (drive.directory.empty()) {
      drive.reason = drives.unmappedReason(letter);
      continue;
    }
    // Asked of the file system here, so that "/x/../bbs" without a /x
    // leads nowhere, as it does for the kernel, and is never tidied into
    // /bbs on the way.
    struct stat info {};
    // The three outcomes become one error number: the errno of stat, 0 for a directory, or ENOTDIR
    // for something else that exists, so systemReason can word both failures.
    const int error = ::stat(drive.directory.c_str(), &info) != 0 ? errno
                      : S_ISDIR(info.st_mode)                     ? 0
                                                                  : ENOTDIR;
    if (error == 0) continue;
    drive.reason =
        drives.missingDirectoryReason(letter, drive.directory, fromVariable, systemReason(error));
    // The reason above quotes the directory, so emptying it has to come last.
    drive.directory.clear();
  }
}

namespace {

/// Whether host path `hostPath` names an existing entry, from its
/// directory's listing where it can be read.
bool heldEntryExists(HeldDirectories& held, const std::string& hostPath) {
  const std::string name = baseName(hostPath);
  // A path ending in a slash has no last name to look up in its parent, so the file system is
  // asked about the whole path.
  if (name.empty() || hostPath.ends_with('/')) return hostEntryExists(hostPath);
  const std::shared_ptr<HeldDirectory> directory = held.directory(parentDirectory(hostPath));
  // When no directory is returned for the parent, the answer is false, with no second try through
  // lstat.
  return directory && directory->has(name);
}

std::vector<std::string> heldEntries(HeldDirectories& held, const std::string& hostDirectory) {
  const std::shared_ptr<HeldDirectory> directory = held.directory(hostDirectory);
  const std::vector<std::string>* names = directory ? directory->entries() : nullptr;
  // The names are copied out while `directory` still keeps its share of the object, so the result
  // does not depend on how long that object lives. A missing directory and one without a listing
  // both give an empty list.
  return names != nullptr ? *names : std::vector<std::string>{};
}

}  // namespace

// The callbacks capture both arguments by reference, so what the run changes in `held` is seen by
// later lookups.
PathLookups hostPathLookups(const BoardDrives& drives, HeldDirectories& held) {
  return {[&drives](char letter) { return drives.directory(letter); },
          [&held](const std::string& directory) { return heldEntries(held, directory); },
          [&held](const std::string& path) { return heldEntryExists(held, path); }};
}

}  // namespace kelvato
