/*
 * Makes names for temporaries and ready marks that carry this process's id, and clears up those
 * that earlier runs left behind. The id in a temporary's name is what later tells whether its
 * maker still runs. One pass over the directory deletes orphaned temporaries and collects ready
 * marks, which a caller can hand singly to removeRunnersReadyMark.
 */
#include "platform/posix/temporary_names.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <utility>

#include "platform/posix/file_names.h"

namespace kelvato {

namespace {

bool isSingleFile(const struct stat& info) { return S_ISREG(info.st_mode) && info.st_nlink == 1; }

// Signal 0 delivers nothing and only asks whether the process exists. Only ESRCH counts as gone:
// EPERM means it lives under another user, and an id reused by a new process keeps the file too.
bool isProcessGone(std::int64_t pid) {
  return pid != getpid() && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

/// The owner of the regular file at `path`: a root run gives the
/// temporaries beside it that owner, so a killed one's may be theirs.
std::optional<uid_t> givenOwnerAt(const std::string& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  return info.st_uid;
}

bool newer(const struct stat& a, const struct stat& b) {
  return std::pair(a.st_mtim.tv_sec, a.st_mtim.tv_nsec) >
         std::pair(b.st_mtim.tv_sec, b.st_mtim.tv_nsec);
}

}  // namespace

std::string temporaryNameFor(std::string_view name) { return temporaryNameFor(name, getpid()); }

std::string readyNameFor(std::string_view name) { return readyNameFor(name, getpid()); }

std::vector<std::string> removeLeftoverTemporaries(const std::string& hostPath) {
  const std::string name = baseName(hostPath);
  const std::string directory = parentDirectory(hostPath);
  const std::optional<uid_t> givenOwner = givenOwnerAt(hostPath);
  std::vector<std::pair<std::string, struct stat>> marks;
  DIR* listing = ::opendir(directory.c_str());
  if (listing == nullptr) return {};
  // The descriptor belongs to the listing and is closed by closedir, so all work through it must
  // come before that.
  const int dirFd = ::dirfd(listing);
  while (const dirent* entry = ::readdir(listing)) {
    const std::optional<std::int64_t> pid = temporaryOwnerOf(entry->d_name, name);
    const bool mark = !pid && nameOfReadyMark(std::string_view(entry->d_name)) == name;
    if (!pid && !mark) continue;
    struct stat info {};
    if (::fstatat(dirFd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (!isSingleFile(info)) continue;
    if (mark) {
      if (info.st_uid == geteuid()) marks.emplace_back(siblingPath(hostPath, entry->d_name), info);
      continue;
    }
    // An empty givenOwner equals no uid, leaving just the runner's own files. If root (0) runs
    // beside a file of user 1000, temporaries of 0 and 1000 pass and those of 1001 stay.
    if (info.st_uid != geteuid() && info.st_uid != givenOwner) continue;
    if (isProcessGone(*pid)) ::unlinkat(dirFd, entry->d_name, 0);
  }
  ::closedir(listing);
  std::stable_sort(marks.begin(), marks.end(),
                   [](const auto& a, const auto& b) { return newer(a.second, b.second); });
  std::vector<std::string> paths;
  for (auto& [path, info] : marks) paths.push_back(std::move(path));
  return paths;
}

void removeRunnersReadyMark(const std::string& path) {
  struct stat info {};
  // Everything is checked afresh, because the path may have come to name something else since the
  // directory was listed.
  if (!nameOfReadyMark(std::string_view(baseName(path))) || ::lstat(path.c_str(), &info) != 0 ||
      !isSingleFile(info) || info.st_uid != geteuid()) {
    return;
  }
  ::unlink(path.c_str());
}

}  // namespace kelvato
