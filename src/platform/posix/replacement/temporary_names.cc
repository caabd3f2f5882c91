#include "platform/posix/replacement/temporary_names.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <utility>

namespace kelvato {

namespace {

bool isSingleFile(const struct stat& info) { return S_ISREG(info.st_mode) && info.st_nlink == 1; }

bool isProcessGone(std::int64_t pid) {
  return pid != getpid() && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

/// The regular file at `place`: a root run gives the temporaries beside it
/// its owner, so a killed one's may be theirs.
std::optional<struct stat> regularFileAt(const Place& place) {
  struct stat info {};
  if (statIn(place, info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  return info;
}

bool sameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

/// Removes the temporary `name` of the directory `dirFd` unless a live run
/// holds its lock (every run locks its temporaries from their creation until
/// they are gone or in place). One whose lock cannot be asked about is left
/// to the process check alone. Whether it is gone.
bool removeUnlessHeld(int dirFd, const char* name) {
  const int fd = ::openat(dirFd, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
    ::close(fd);
    return false;
  }
  const bool removed = ::unlinkat(dirFd, name, 0) == 0;
  if (fd >= 0) ::close(fd);
  return removed;
}

bool newer(const struct stat& a, const struct stat& b) {
  return std::pair(a.st_mtim.tv_sec, a.st_mtim.tv_nsec) >
         std::pair(b.st_mtim.tv_sec, b.st_mtim.tv_nsec);
}

}  // namespace

std::string temporaryNameFor(std::string_view name) { return temporaryNameFor(name, getpid()); }

std::string readyNameFor(std::string_view name) { return readyNameFor(name, getpid()); }

std::string unfinishedNameFor(std::string_view name) { return unfinishedNameFor(name, getpid()); }

std::vector<std::string> removeLeftoverTemporaries(const Place& place) {
  if (!place.directory) return {};
  HeldDirectory& directory = *place.directory;
  const std::vector<std::string>* listed = directory.entries();
  if (listed == nullptr) return {};
  const std::string& name = place.name;
  const int dirFd = directory.fd();
  std::optional<struct stat> file;
  bool fileLooked = false;
  std::vector<std::pair<std::string, struct stat>> marks;
  std::vector<std::string> removed;
  // The directory's one listing, kept for the run: what a killed run left
  // was there before this one started.
  for (const std::string& entry : *listed) {
    const std::optional<std::int64_t> pid = temporaryOwnerOf(entry, name);
    const bool mark = !pid && nameOfReadyMark(std::string_view(entry)) == name;
    if (!pid && !mark) continue;
    struct stat info {};
    if (::fstatat(dirFd, entry.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (mark) {
      if (isSingleFile(info) && info.st_uid == geteuid()) marks.emplace_back(entry, info);
      continue;
    }
    if (!fileLooked) {
      file = regularFileAt(place);
      fileLooked = true;
    }
    // A second name a killed run gave the file itself, to keep the old one
    // reachable while it was replaced, goes too: the file keeps its name.
    if (!isSingleFile(info) && !(S_ISREG(info.st_mode) && file && sameFile(info, *file))) {
      continue;
    }
    if (info.st_uid != geteuid() && !(file && info.st_uid == file->st_uid)) continue;
    if (isProcessGone(*pid) && removeUnlessHeld(dirFd, entry.c_str())) removed.push_back(entry);
  }
  for (const std::string& entry : removed) directory.noteRemoved(entry);
  std::stable_sort(marks.begin(), marks.end(),
                   [](const auto& a, const auto& b) { return newer(a.second, b.second); });
  std::vector<std::string> names;
  for (auto& [mark, info] : marks) names.push_back(std::move(mark));
  return names;
}

void removeRunnersReadyMark(const Place& mark) {
  struct stat info {};
  if (!nameOfReadyMark(std::string_view(mark.name)) || statIn(mark, info) != 0 ||
      !isSingleFile(info) || info.st_uid != geteuid()) {
    return;
  }
  unlinkIn(mark);
}

}  // namespace kelvato
