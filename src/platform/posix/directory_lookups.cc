#include "platform/posix/directory_lookups.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cstdlib>
#include <memory>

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

std::string driveDirectoryFromEnvironment(char letter) {
  const std::string name = std::string(kDriveVariablePrefix) + letter;
  const char* value = std::getenv(name.c_str());
  return value != nullptr ? std::string(value) : std::string();
}

PathLookups hostPathLookups() {
  return {driveDirectoryFromEnvironment, listHostDirectory, hostEntryExists};
}

}  // namespace kelvato
