/*
 * Answers the questions of DOS path translation from the real file system, the environment and the
 * configured drives. hostPathLookups bundles the three answers into one PathLookups.
 */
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
    // readdir may reuse its entry on the next call, so the name is copied into the vector here.
    if (name != "." && name != "..") names.emplace_back(name);
  }
  return names;
}

bool hostEntryExists(const std::string& hostPath) {
  struct stat info;
  return lstat(hostPath.c_str(), &info) == 0;
}

std::string boardDriveDirectory(char letter, const ConfiguredDrives& drives) {
  // Letter 'C' gives KELVATO_DRIVE_C; the case of the letter is kept as it comes.
  const std::string name = std::string(kDriveVariablePrefix) + letter;
  const char* value = std::getenv(name.c_str());
  if (value != nullptr && *value != '\0') return value;
  const std::string* mounted = drives.directory(letter);
  return mounted != nullptr ? *mounted : std::string();
}

PathLookups hostPathLookups(const ConfiguredDrives& drives) {
  // Only the drive lookup holds state, a reference to `drives`; the other two are plain functions.
  return {[&drives](char letter) { return boardDriveDirectory(letter, drives); }, listHostDirectory,
          hostEntryExists};
}

}  // namespace kelvato
