/*
 * Carries out file operations by a name relative to an open directory descriptor, so the path
 * leading to that directory is not resolved again for each one. A Place pairs the directory with a
 * name, and the *In functions pass both to the *at system calls. A Place without a directory makes
 * them fail with the error it carries. The directory also keeps a listing of its names, read at
 * the first need and from then on changed only by noteMade.
 */
#include "platform/posix/held_directory.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>

namespace kelvato {

namespace {

constexpr int kFlushFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;

int failWith(int error) {
  errno = error;
  return -1;
}

// Sets errno as a failed system call would, so callers just return -1; a Place that carries no
// error counts as ENOENT.
int directoryFd(const Place& place) {
  if (!place.directory) return failWith(place.error != 0 ? place.error : ENOENT);
  return place.directory->fd();
}

struct DirCloser {
  void operator()(DIR* dir) const { closedir(dir); }
};

}  // namespace

HeldDirectory::~HeldDirectory() {
  if (fd_ >= 0) ::close(fd_);
}

std::string HeldDirectory::pathOf(std::string_view name) const {
  if (path_.empty()) return std::string(name);
  if (path_.back() == '/') return path_ + std::string(name);
  return path_ + "/" + std::string(name);
}

// Tried once: listed_ is set first, so a directory that cannot be opened stays null and has() asks
// the file system each time. The pointer leads to the kept vector itself, so a later noteMade may
// invalidate iterators into it.
const std::vector<std::string>* HeldDirectory::entries() {
  if (!listed_) {
    listed_ = true;
    // Read through a descriptor of its own: the held one may be O_PATH,
    // and a listing moves the one it reads.
    const int fd = ::openat(fd_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    std::unique_ptr<DIR, DirCloser> dir(fd >= 0 ? ::fdopendir(fd) : nullptr);
    // fdopendir takes over the descriptor only when it succeeds; after that closedir closes it.
    if (fd >= 0 && !dir) ::close(fd);
    if (dir) {
      std::vector<std::string> names;
      while (const dirent* entry = ::readdir(dir.get())) {
        const std::string_view name = entry->d_name;
        if (name != "." && name != "..") names.emplace_back(name);
      }
      lookup_.insert(names.begin(), names.end());
      names_ = std::move(names);
    }
  }
  return names_ ? &*names_ : nullptr;
}

// The listing leaves out "." and "..", so these two go to fstatat. A link counts as present even
// when its target is missing.
bool HeldDirectory::has(const std::string& name) {
  if (name != "." && name != ".." && entries() != nullptr) return lookup_.contains(name);
  struct stat info {};
  return ::fstatat(fd_, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0;
}

void HeldDirectory::noteMade(const std::string& name) {
  if (names_ && lookup_.insert(name).second) names_->push_back(name);
}

Place Place::beside(const std::string& sibling) const {
  Place other{directory, sibling, {}, error};
  // Without a directory the name is cut off the path's end: "a/x" with name "x" and sibling "y"
  // gives "a/y".
  other.path =
      directory ? directory->pathOf(sibling) : path.substr(0, path.size() - name.size()) + sibling;
  return other;
}

Place Place::itself() const {
  if (!directory) return {nullptr, ".", path, error};
  return {directory, ".", directory->path().empty() ? "." : directory->path(), 0};
}

int openIn(const Place& place, int flags, mode_t mode) {
  const int dir = directoryFd(place);
  if (dir < 0) return -1;
  for (;;) {
    const int fd = ::openat(dir, place.name.c_str(), flags | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd >= 0 || errno != EINTR) return fd;
  }
}

int statIn(const Place& place, struct stat& info) {
  const int dir = directoryFd(place);
  if (dir < 0) return -1;
  return ::fstatat(dir, place.name.c_str(), &info, AT_SYMLINK_NOFOLLOW);
}

int unlinkIn(const Place& place) {
  const int dir = directoryFd(place);
  if (dir < 0) return -1;
  return ::unlinkat(dir, place.name.c_str(), 0);
}

int renameIn(const Place& from, const Place& to, unsigned flags) {
  const int fromDir = directoryFd(from);
  if (fromDir < 0) return -1;
  const int toDir = directoryFd(to);
  if (toDir < 0) return -1;
  if (flags == 0) return ::renameat(fromDir, from.name.c_str(), toDir, to.name.c_str());
  return ::renameat2(fromDir, from.name.c_str(), toDir, to.name.c_str(), flags);
}

int linkIn(const Place& from, const Place& to) {
  const int fromDir = directoryFd(from);
  if (fromDir < 0) return -1;
  const int toDir = directoryFd(to);
  if (toDir < 0) return -1;
  return ::linkat(fromDir, from.name.c_str(), toDir, to.name.c_str(), 0);
}

std::optional<std::string> linkTextIn(const Place& place) {
  const int dir = directoryFd(place);
  if (dir < 0) return std::nullopt;
  for (std::string text(256, '\0');; text.resize(text.size() * 2)) {
    const ssize_t got = ::readlinkat(dir, place.name.c_str(), text.data(), text.size());
    if (got < 0) return std::nullopt;
    // A full buffer may mean a text cut short, so only a shorter result is accepted; 256 bytes
    // filled means another try with 512.
    if (static_cast<std::size_t>(got) < text.size()) {
      text.resize(static_cast<std::size_t>(got));
      return text;
    }
  }
}

// Returns the error itself, not -1. A descriptor that is not readable cannot serve for fsync, so
// the directory is opened anew; EINVAL, from a file system that cannot sync directories, counts as
// success.
int syncDirectoryIn(const Place& place) {
  const int dir = directoryFd(place);
  if (dir < 0) return errno;
  const bool own = !place.directory->readable();
  const int fd = own ? ::openat(dir, ".", kFlushFlags) : dir;
  if (fd < 0) return errno;
  const int error = ::fsync(fd) != 0 && errno != EINVAL ? errno : 0;
  if (own) ::close(fd);
  return error;
}

}  // namespace kelvato
