#include "platform/posix/directory_lookups.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <memory>

#include "platform/posix/descriptor_io.h"

namespace kelvato {

namespace {

constexpr std::string_view kDriveVariablePrefix = "KELVATO_DRIVE_";

struct DirCloser {
  void operator()(DIR* dir) const { closedir(dir); }
};

}  // namespace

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

BoardDrives::BoardDrives(const ConfiguredDrives& drives) {
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    Drive& drive = drives_[static_cast<std::size_t>(letter - 'A')];
    const std::string name = std::string(kDriveVariablePrefix) + letter;
    const char* value = std::getenv(name.c_str());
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
    const int error = ::stat(drive.directory.c_str(), &info) != 0 ? errno
                      : S_ISDIR(info.st_mode)                     ? 0
                                                                  : ENOTDIR;
    if (error == 0) continue;
    drive.reason =
        drives.missingDirectoryReason(letter, drive.directory, fromVariable, systemReason(error));
    drive.directory.clear();
  }
}

PathLookups hostPathLookups(const BoardDrives& drives) {
  return {[&drives](char letter) { return drives.directory(letter); }, listHostDirectory,
          hostEntryExists};
}

}  // namespace kelvato
