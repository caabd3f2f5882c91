/*
 * Turns fsync results into errno values, or into a raised failure for a directory, with EINVAL
 * counted as success.
 */
#include "platform/posix/files/durability.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace kelvato {

int syncError(int fd) { return fsync(fd) != 0 && errno != EINVAL ? errno : 0; }

void syncDirectoryOf(const FileNames& names, const Place& place) {
  if (int error = syncDirectoryIn(place)) raiseErrno(names, "sync directory", error);
}

}  // namespace kelvato
