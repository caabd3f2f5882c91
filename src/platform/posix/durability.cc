/*
 * Flushes descriptors, and directories so that changes to their entries reach the disk.
 */
#include "platform/posix/durability.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace kelvato {

int syncError(int fd) { return fsync(fd) != 0 && errno != EINVAL ? errno : 0; }

void syncDirectoryOf(const FileNames& names, const std::string& hostPath) {
  const int dir = ::open(parentDirectory(hostPath).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) raiseErrno(names, "open directory", errno);
  // The error is kept before close, which may overwrite errno, and raised once the descriptor is
  // released.
  const int error = syncError(dir);
  ::close(dir);
  if (error != 0) raiseErrno(names, "sync directory", error);
}

}  // namespace kelvato
