/*
 * Carries out file operations relative to an open directory descriptor, so a path renamed or
 * swapped after the walk does not redirect them. A call on a Place first gets its descriptor
 * through directoryFd, which turns a stopped walk into -1 with errno set. A directory reads its
 * listing on first use and keeps it. Unlinks, links and renames report their changes to that
 * listing only after the kernel has made them, so a failed call leaves it as it was.
 */
#include "platform/posix/files/held_directory.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>

namespace kelvato {

namespace {

constexpr int kFlushFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;

int failWith(int error) {
  errno = error;
  return -1;
}

int directoryFd(const Place& place) {
  // ENOENT stands in where no error was recorded, as in a default Place, so a failure does not
  // report errno 0.
  if (!place.directory) return failWith(place.error != 0 ? place.error : ENOENT);
  return place.directory->fd();
}

}  // namespace

HeldDirectory::~HeldDirectory() {
  if (fd_ >= 0) ::close(fd_);
}

std::string HeldDirectory::pathOf(std::string_view name) const {
  if (path_.empty()) return std::string(name);
  if (path_.back() == '/') return path_ + std::string(name);
  return path_ + "/" + std::string(name);
}

void HeldDirectory::compact() {
  // A removal takes a name out of types_ only; one pass here then clears any number of them from
  // names_.
  if (!names_ || !removedSince_) return;
  std::erase_if(*names_, [this](const std::string& name) { return !types_.contains(name); });
  removedSince_ = false;
}

const std::vector<std::string>* HeldDirectory::entries() {
  compact();
  if (listed_) return names_ ? &*names_ : nullptr;
  // Set before the attempt, so a listing that fails is not tried again: later calls find names_
  // unset and return null.
  listed_ = true;
  // A held directory open for reading is read itself (nothing else moves
  // its position); an O_PATH one through a descriptor of its own.
  const int fd = readable_ ? fd_ : ::openat(fd_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  std::vector<std::string> names;
  alignas(dirent64) char buffer[32 * 1024];
  bool whole = true;
  for (;;) {
    const long got = ::syscall(SYS_getdents64, fd, buffer, sizeof buffer);
    if (got == 0) break;
    if (got < 0) {
      if (errno == EINTR) continue;
      whole = false;
      break;
    }
    for (long at = 0; at < got;) {
      const auto* entry = reinterpret_cast<const dirent64*>(buffer + at);
      const std::string_view name = entry->d_name;
      if (name != "." && name != "..") {
        names.emplace_back(name);
        types_.emplace(name, entry->d_type);
      }
      at += entry->d_reclen;
    }
  }
  if (fd != fd_) ::close(fd);
  // types_ was filled as the records came in, so a partial listing is dropped there too, and has()
  // falls back to fstatat.
  if (!whole) {
    types_.clear();
    return nullptr;
  }
  names_ = std::move(names);
  return &*names_;
}

bool HeldDirectory::has(const std::string& name) {
  if (name != "." && name != ".." && entries() != nullptr) return types_.contains(name);
  struct stat info {};
  return ::fstatat(fd_, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0;
}

unsigned char HeldDirectory::typeOf(const std::string& name) {
  const auto found = types_.find(name);
  return found != types_.end() ? found->second : static_cast<unsigned char>(DT_UNKNOWN);
}

void HeldDirectory::noteMade(const std::string& name) {
  // Must come first: a name removed and made again would otherwise stand in names_ twice, its old
  // copy kept by the new entry in types_.
  compact();
  if (names_ && types_.emplace(name, static_cast<unsigned char>(DT_UNKNOWN)).second)
    names_->push_back(name);
}

void HeldDirectory::noteRemoved(const std::string& name) {
  // Taken out of the order of names when they are next asked for.
  if (names_ && types_.erase(name) != 0) removedSince_ = true;
}

int HeldDirectory::writeRefusal() {
  if (!writeRefusal_) {
    // Changing entries takes both write and search permission, judged by the effective ids. ENOSYS
    // means the kernel lacks faccessat2, and the library's faccessat answers instead.
    writeRefusal_ = ::syscall(SYS_faccessat2, fd_, ".", W_OK | X_OK, AT_EACCESS) == 0 ? 0 : errno;
    if (*writeRefusal_ == ENOSYS) {
      writeRefusal_ = ::faccessat(fd_, ".", W_OK | X_OK, AT_EACCESS) == 0 ? 0 : errno;
    }
  }
  return *writeRefusal_;
}

Place Place::beside(const std::string& sibling) const {
  Place other{directory, sibling, {}, error};
  // Without a directory, the name is cut off the end of path, which therefore has to end in it:
  // "x/A" with name "A" leaves "x/" for the sibling.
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
  if (::unlinkat(dir, place.name.c_str(), 0) != 0) return -1;
  place.directory->noteRemoved(place.name);
  return 0;
}

int renameIn(const Place& from, const Place& to, unsigned flags) {
  const int fromDir = directoryFd(from);
  if (fromDir < 0) return -1;
  const int toDir = directoryFd(to);
  if (toDir < 0) return -1;
  const int done = flags == 0
                       ? ::renameat(fromDir, from.name.c_str(), toDir, to.name.c_str())
                       : ::renameat2(fromDir, from.name.c_str(), toDir, to.name.c_str(), flags);
  if (done != 0) return -1;
  // Removal goes first: an entry renamed onto itself is dropped and added back, where the other
  // order would lose it.
  from.directory->noteRemoved(from.name);
  to.directory->noteMade(to.name);
  return 0;
}

int linkIn(const Place& from, const Place& to) {
  const int fromDir = directoryFd(from);
  if (fromDir < 0) return -1;
  const int toDir = directoryFd(to);
  if (toDir < 0) return -1;
  if (::linkat(fromDir, from.name.c_str(), toDir, to.name.c_str(), 0) != 0) return -1;
  to.directory->noteMade(to.name);
  return 0;
}

std::optional<std::string> linkTextIn(const Place& place) {
  const int dir = directoryFd(place);
  if (dir < 0) return std::nullopt;
  for (std::string text(256, '\0');; text.resize(text.size() * 2)) {
    const ssize_t got = ::readlinkat(dir, place.name.c_str(), text.data(), text.size());
    if (got < 0) return std::nullopt;
    // readlinkat cuts a long text short without saying so, so a full buffer may hold only part:
    // 255 bytes fit at once, while 256 are read again with room for 512.
    if (static_cast<std::size_t>(got) < text.size()) {
      text.resize(static_cast<std::size_t>(got));
      return text;
    }
  }
}

std::optional<std::string> heldPathOf(const Place& place) {
  static const bool procThere = ::access("/proc/self/fd", X_OK) == 0;
  if (!place.directory || !procThere) return std::nullopt;
  return "/proc/self/fd/" + std::to_string(place.directory->fd()) + "/" + place.name;
}

long listAttributesIn(const Place& place, char* buffer, std::size_t size) {
  // listxattrat has this number on every architecture of the unified table.
  constexpr long kListxattrat = 465;
  // Unknown to the kernel, or refused by a filter that does not know it.
  static bool missing = false;
  if (!missing) {
    const int dir = directoryFd(place);
    if (dir < 0) return -1;
    const long got =
        ::syscall(kListxattrat, dir, place.name.c_str(), AT_SYMLINK_NOFOLLOW, buffer, size);
    if (got >= 0 || (errno != ENOSYS && errno != EPERM)) return got;
    // Holds for the whole process: later calls skip the kernel, and EPERM is reported as ENOSYS
    // too, so the caller has one answer to test for.
    missing = true;
  }
  errno = ENOSYS;
  return -1;
}

int syncDirectoryIn(const Place& place) {
  const int dir = directoryFd(place);
  if (dir < 0) return errno;
  // fsync refuses an O_PATH descriptor, so such a directory is opened again for reading, just for
  // the flush.
  const bool own = !place.directory->readable();
  const int fd = own ? ::openat(dir, ".", kFlushFlags) : dir;
  if (fd < 0) return errno;
  // Saved before the close below, which may change errno.
  const int error = ::fsync(fd) != 0 && errno != EINVAL ? errno : 0;
  if (own) ::close(fd);
  return error;
}

}  // namespace kelvato
