#include "platform/posix/files/write_access.h"

#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>

namespace kelvato {

int accessRefusal(const Place& place, int mode) {
  if (!place.directory) return place.error != 0 ? place.error : ENOENT;
  const int dir = place.directory->fd();
  const char* name = place.name.c_str();
  // The kernel's check itself; the C library's faccessat would reason from
  // mode bits where this call is missing.
  if (syscall(SYS_faccessat2, dir, name, mode, AT_EACCESS | AT_SYMLINK_NOFOLLOW) == 0) return 0;
  if (errno != ENOSYS) return errno;
  if ((mode & X_OK) != 0) {
    // An older kernel, and a directory: the C library's reasoning is all there is.
    return ::faccessat(dir, name, mode, AT_EACCESS) == 0 ? 0 : errno;
  }
  // An older kernel: an open, which changes nothing, says it.
  const int access = (mode & W_OK) == 0 ? O_RDONLY : (mode & R_OK) == 0 ? O_WRONLY : O_RDWR;
  const int fd = openIn(place, access | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return errno;
  ::close(fd);
  return 0;
}

int writeRefusal(const Place& place) { return accessRefusal(place, W_OK); }

}  // namespace kelvato
