#include "platform/posix/board_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace kelvato {

namespace {

/// Takes the exclusive flock of `fd` without waiting; false when another
/// open file holds it.
bool tryExclusiveFlock(int fd, const FileNames& area, const char* operation) {
  for (;;) {
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) return true;
    if (errno == EWOULDBLOCK) return false;
    if (errno != EINTR) raiseErrno(area, operation, errno);
  }
}

// A read lock over the whole file is asked about, never taken: taking and
// dropping one could fail the board's own write lock in between. F_GETLK
// reports the classic record locks of other processes and open file
// description locks alike, and never a read lock, so a board that merely
// reads under its sharing emulation does not make the board busy.
bool writeLockedElsewhere(int fd, const FileNames& area) {
  struct flock probe {};
  probe.l_type = F_RDLCK;
  probe.l_whence = SEEK_SET;
  probe.l_start = 0;
  probe.l_len = 0;  // to the end and beyond it
  if (fcntl(fd, F_GETLK, &probe) != 0) raiseErrno(area, "test record locks", errno);
  return probe.l_type != F_UNLCK;
}

}  // namespace

bool BoardLock::tryTake(int areaFd, const FileNames& area) {
  if (directoryFd_ >= 0) return true;
  if (writeLockedElsewhere(areaFd, area)) return false;
  const std::string directory = parentDirectory(requireHostPath(area));
  BoardLock taking;
  taking.directoryFd_ = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (taking.directoryFd_ < 0) raiseErrno(area, "open directory", errno);
  if (!tryExclusiveFlock(taking.directoryFd_, area, "lock directory")) return false;
  if (!tryExclusiveFlock(areaFd, area, "lock")) return false;
  std::swap(directoryFd_, taking.directoryFd_);
  return true;
}

void BoardLock::release() {
  if (directoryFd_ >= 0) ::close(std::exchange(directoryFd_, -1));
}

}  // namespace kelvato
