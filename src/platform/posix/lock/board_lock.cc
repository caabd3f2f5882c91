#include "platform/posix/lock/board_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "platform/posix/files/descriptor_io.h"
#include "platform/posix/files/open_file.h"
#include "platform/posix/lock/lock_holder.h"

namespace kelvato {

namespace {

using Tell = std::function<void(std::string)>;

// Read-only: the lock is an flock, which needs no more, and nothing is
// ever written into the file. Never through a link, never a FIFO's wait.
constexpr int kLockFileFlags = O_RDONLY | O_NONBLOCK | O_NOCTTY;
constexpr int kCreateFlags = kLockFileFlags | O_CREAT | O_EXCL;
constexpr mode_t kOwnerOnly = S_IRUSR | S_IWUSR;

/// Takes the exclusive flock of `fd` without waiting; false when another
/// open file holds it.
bool tryExclusiveFlock(int fd, const FileNames& area, const char* operation) {
  for (;;) {
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) return true;
    if (errno == EWOULDBLOCK) return false;
    if (errno != EINTR) raiseErrno(area, operation, errno);
  }
}

/// "by process 4711", or what can be said when the system names nobody.
std::string byWhom(std::optional<pid_t> holder) {
  return holder ? "by process " + std::to_string(*holder)
                : std::string("by another process, which the system does not name");
}

/// Who holds what is open on `fd`, as far as the system tells.
std::string byWhomOn(int fd) {
  struct stat status {};
  return byWhom(fstat(fd, &status) == 0 ? lockHolder(status) : std::nullopt);
}

// DOSBox-X's sharing turns a DOS program's share mode into an fcntl lock
// on this one byte, far beyond any SFFAREA.DAT: a write lock where the
// mode denies others reading (deny read, or deny all on a file open for
// writing), a read lock where it denies them writing only.
constexpr off_t kShareModeByte = off_t{1} << 32;

/// A write lock another process holds on `fd` between `start` and
/// `start + length` (0: to the end and beyond), with its range and holder.
std::optional<struct flock> writeLockOn(int fd, const FileNames& area, off_t start, off_t length) {
  // A read lock is asked about, never taken: taking and dropping one could
  // fail the board's own write lock in between. F_GETLK reports the classic
  // record locks of other processes (with their process) and open file
  // description locks alike (without one), and never a read lock.
  struct flock probe {};
  probe.l_type = F_RDLCK;
  probe.l_whence = SEEK_SET;
  probe.l_start = start;
  probe.l_len = length;
  if (fcntl(fd, F_GETLK, &probe) != 0) raiseErrno(area, "test record locks", errno);
  if (probe.l_type == F_UNLCK) return std::nullopt;
  return probe;
}

std::string byWhom(const struct flock& lock) {
  return byWhom(lock.l_pid > 0 ? std::optional<pid_t>(lock.l_pid) : std::nullopt);
}

/// Why SFFAREA.DAT (`fd`) keeps the run out, where a lock of another
/// process's does, as DOS would have it: a write lock on any of its
/// content (the board editing its areas), or DOSBox-X's share-mode lock
/// of a program that denies others reading it. The run only reads it, so
/// a mode that denies writing alone, a read lock, or the file merely open
/// never keeps it out.
std::optional<std::string> lockedOutBy(int fd, const FileNames& area) {
  const std::optional<struct flock> any = writeLockOn(fd, area, 0, 0);
  if (!any) return std::nullopt;
  const bool shareMode = any->l_start == kShareModeByte && any->l_len == 1;
  if (!shareMode) return describe(area) + " is write-locked " + byWhom(*any);
  // Besides the share-mode lock, a lock on the content says more.
  std::optional<struct flock> content = writeLockOn(fd, area, 0, kShareModeByte);
  if (!content) content = writeLockOn(fd, area, kShareModeByte + 1, 0);
  if (content) return describe(area) + " is write-locked " + byWhom(*content);
  return describe(area) + " is open " + byWhom(*any) +
         " in a DOS share mode that denies others reading it (DOSBox-X's lock at byte 4 GiB)";
}

/// The lock file open, or why there is none to use.
struct LockFile {
  int fd = -1;
  std::string problem;
};

/// Gives the lock file just made on `fd` SFFAREA.DAT's owner (where the
/// run is root's) and group, then its mode: read and write for the owner,
/// and for the group and others where they may write SFFAREA.DAT (a group
/// that could not be given gets nothing). Where any of it cannot be given
/// the file stays the runner's alone, which is never too open.
void giveOwnerAndMode(int fd, const struct stat& area) {
  const uid_t owner = geteuid() == 0 ? area.st_uid : static_cast<uid_t>(-1);
  const bool grouped = fchown(fd, owner, area.st_gid) == 0;
  mode_t mode = kOwnerOnly;
  if (grouped && (area.st_mode & S_IWGRP) != 0) mode |= S_IRGRP | S_IWGRP;
  if ((area.st_mode & S_IWOTH) != 0) mode |= S_IROTH | S_IWOTH;
  if (fchmod(fd, mode) != 0) return;  // 0600 as made
}

/// The lock file open on `fd` when it may be used: a regular file with one
/// link, owned by SFFAREA.DAT's owner or root. Else closed, and why.
LockFile checked(int fd, const struct stat& area) {
  PendingFd pending(fd);
  struct stat status {};
  if (fstat(fd, &status) != 0) return {-1, "cannot be used: " + systemReason(errno)};
  if (!S_ISREG(status.st_mode)) return {-1, "is not a regular file"};
  if (status.st_nlink != 1) return {-1, "has other hard links"};
  if (status.st_uid != area.st_uid && status.st_uid != 0) {
    return {-1, "is owned by another user (uid " + std::to_string(status.st_uid) +
                    "), neither SFFAREA.DAT's owner nor root"};
  }
  return {pending.release(), {}};
}

/// The lock file at `path`, made when it is not there yet, `mayMake`, and
/// this run may give it SFFAREA.DAT's owner (root's run, or the owner's).
/// Not there and not to be made: no descriptor and no problem.
LockFile openLockFile(const Place& place, const struct stat& area, bool mayMake) {
  // Twice: another run may make it between the two opens.
  for (int attempt = 0; attempt < 2; ++attempt) {
    int fd = openIn(place, kLockFileFlags);
    if (fd >= 0) return checked(fd, area);
    if (errno == ELOOP) return {-1, "is a symbolic link"};
    if (errno != ENOENT) return {-1, "cannot be opened: " + systemReason(errno)};
    if (!mayMake) return {-1, {}};
    if (geteuid() != 0 && geteuid() != area.st_uid) {
      return {-1, "is not there, and only root or SFFAREA.DAT's owner makes it"};
    }
    fd = openIn(place, kCreateFlags, kOwnerOnly);
    if (fd >= 0) {
      giveOwnerAndMode(fd, area);
      return {fd, {}};
    }
    if (errno != EEXIST) return {-1, "cannot be made: " + systemReason(errno)};
  }
  return {-1, "cannot be made: it keeps being replaced"};
}

/// Holds the lock file open as `fd` with its flock: the descriptor to keep;
/// -1, the file closed and its holder told, when another process holds it.
int flockedLockFile(int fd, const std::string& path, const FileNames& area, const Tell& tell) {
  PendingFd lockFile(fd);
  if (!tryExclusiveFlock(fd, area, "lock")) {
    tell("the board's lock file " + path + " is held " + byWhomOn(fd));
    return -1;
  }
  return lockFile.release();
}

/// Locks the board as before there was a lock file: SFFAREA.DAT's
/// directory open with its flock (the descriptor to keep), and SFFAREA.DAT's
/// own flock on `areaFd`; -1, the holder told, when another process holds
/// either.
int flockedAsBefore(int areaFd, const FileNames& area, const Place& place, const Tell& tell) {
  const Place itself = place.itself();
  const std::string& path = itself.path;
  PendingFd directory(openIn(itself, O_RDONLY | O_DIRECTORY));
  if (directory.get() < 0) raiseErrno(area, "open directory", errno);
  if (!tryExclusiveFlock(directory.get(), area, "lock directory")) {
    tell("the directory " + path + " is locked " + byWhomOn(directory.get()));
    return -1;
  }
  if (!tryExclusiveFlock(areaFd, area, "lock")) {
    tell(describe(area) + " is locked " + byWhomOn(areaFd));
    return -1;
  }
  return directory.release();
}

}  // namespace

bool BoardLock::tryTake(int areaFd, const FileNames& area, const Place& place, HostNotices* notices,
                        bool mayMake) {
  if (heldFd_ >= 0) return true;
  const Tell tell = [notices](std::string line) {
    if (notices != nullptr) notices->add(std::move(line));
  };
  if (std::optional<std::string> why = lockedOutBy(areaFd, area)) {
    tell(*why);
    return false;
  }
  struct stat areaStatus {};
  if (fstat(areaFd, &areaStatus) != 0) raiseErrno(area, "stat", errno);
  const Place lockPlace = place.beside(kBoardLockFileName);
  const std::string& path = lockPlace.path;
  const LockFile lockFile = openLockFile(lockPlace, areaStatus, mayMake);
  if (lockFile.fd >= 0) {
    heldFd_ = flockedLockFile(lockFile.fd, path, area, tell);
  } else if (lockFile.problem.empty()) {
    heldFd_ = flockedAsBefore(areaFd, area, place, tell);
  } else {
    tell("the board's lock file " + path + " " + lockFile.problem +
         "; SFFAREA.DAT and its directory are locked instead, which any reader can hold");
    heldFd_ = flockedAsBefore(areaFd, area, place, tell);
  }
  return heldFd_ >= 0;
}

void BoardLock::release() {
  if (heldFd_ >= 0) ::close(std::exchange(heldFd_, -1));
}

}  // namespace kelvato
