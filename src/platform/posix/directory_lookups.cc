/*
 * Answers what DOS path resolution asks of the host: which directory a drive letter leads to, what
 * a directory holds and whether a path exists. BoardDrives settles all the letters in its
 * constructor, while DirectoryListings keeps recently read directories, and both entries and
 * entryExists go through its listing method. hostPathLookups ties the two together as three
 * callbacks. A kept listing is not read again, so a file made after the read shows up only through
 * noteMade or once the listing has been dropped and read anew.
 */
#include "platform/posix/directory_lookups.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <memory>

#include "platform/posix/descriptor_io.h"
#include "platform/posix/file_names.h"

namespace kelvato {

namespace {

constexpr std::string_view kDriveVariablePrefix = "KELVATO_DRIVE_";
// An area's directory, the one holding the areas' directories, the display
// directory and a few to spare.
constexpr std::size_t kKeptListings = 8;

struct DirCloser {
  void operator()(DIR* dir) const { closedir(dir); }
};

}  // namespace

namespace {

// An unreadable directory gives nullopt and an empty one an empty vector; listing relies on the
// difference to keep no entry for a failed read.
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
  // lstat examines a link itself, where stat would follow it and report a dangling one as missing.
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
    // stat succeeds on a plain file and sets no errno, so ENOTDIR is supplied for a path that
    // exists but is no directory.
    const int error = ::stat(drive.directory.c_str(), &info) != 0 ? errno
                      : S_ISDIR(info.st_mode)                     ? 0
                                                                  : ENOTDIR;
    if (error == 0) continue;
    drive.reason =
        drives.missingDirectoryReason(letter, drive.directory, fromVariable, systemReason(error));
    // Cleared only after the reason has been built from it; an empty directory is what marks the
    // drive as leading nowhere.
    drive.directory.clear();
  }
}

const DirectoryListings::Listing* DirectoryListings::listing(const std::string& hostDirectory) {
  for (auto it = kept_.begin(); it != kept_.end(); ++it) {
    if (it->directory != hostDirectory) continue;
    // Splicing relinks the node without copying it, so the order changes while pointers to the
    // listing stay valid.
    kept_.splice(kept_.begin(), kept_, it);
    return &kept_.front();
  }
  std::optional<std::vector<std::string>> names = readHostDirectory(hostDirectory);
  if (!names) return nullptr;
  // The least recently used listing sits at the back: with 8 kept, reading a ninth directory drops
  // it. This comes after the read has succeeded, so an unreadable directory pushes nothing out.
  if (kept_.size() >= kKeptListings) kept_.pop_back();
  Listing& read = kept_.emplace_front(Listing{hostDirectory, std::move(*names), {}});
  read.lookup.insert(read.names.begin(), read.names.end());
  return &read;
}

bool DirectoryListings::entryExists(const std::string& hostPath) {
  const std::string name = baseName(hostPath);
  // Listings leave out "." and "..", and a path such as "/bbs/sf/" has an empty last name, so a
  // lookup in the listing would wrongly miss them.
  if (name.empty() || name == "." || name == ".." || hostPath.ends_with('/')) {
    return hostEntryExists(hostPath);
  }
  const Listing* read = listing(parentDirectory(hostPath));
  return read != nullptr ? read->lookup.contains(name) : hostEntryExists(hostPath);
}

void DirectoryListings::noteMade(const std::string& hostPath) {
  const std::string directory = parentDirectory(hostPath);
  for (Listing& read : kept_) {
    if (read.directory != directory) continue;
    const std::string name = baseName(hostPath);
    // The set decides whether the name is new, so writing a file that was already listed does not
    // put it into names twice. A directory that is not kept needs no note, since a later read
    // finds the file on disk.
    if (read.lookup.insert(name).second) read.names.push_back(name);
    return;
  }
}

std::vector<std::string> DirectoryListings::entries(const std::string& hostDirectory) {
  const Listing* read = listing(hostDirectory);
  return read != nullptr ? read->names : std::vector<std::string>{};
}

PathLookups hostPathLookups(const BoardDrives& drives, DirectoryListings& listings) {
  return {[&drives](char letter) { return drives.directory(letter); },
          [&listings](const std::string& directory) { return listings.entries(directory); },
          [&listings](const std::string& path) { return listings.entryExists(path); }};
}

}  // namespace kelvato
