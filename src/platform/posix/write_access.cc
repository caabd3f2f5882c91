#include "platform/posix/write_access.h"

#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>

namespace kelvato {

int accessRefusal(const std::string& hostPath, int mode) {
  // The kernel's check itself; the C library's faccessat would reason from
  // mode bits where this call is missing.
  if (syscall(SYS_faccessat2, AT_FDCWD, hostPath.c_str(), mode, AT_EACCESS) == 0) return 0;
  if (errno != ENOSYS) return errno;
  if ((mode & X_OK) != 0) {
    // An older kernel, and a directory: the C library's reasoning is all there is.
    return ::faccessat(AT_FDCWD, hostPath.c_str(), mode, AT_EACCESS) == 0 ? 0 : errno;
  }
  // An older kernel: an open, which changes nothing, says it.
  const int access = (mode & W_OK) == 0 ? O_RDONLY : (mode & R_OK) == 0 ? O_WRONLY : O_RDWR;
  const int fd = ::open(hostPath.c_str(), access | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return errno;
  ::close(fd);
  return 0;
}

int writeRefusal(const std::string& hostPath) { return accessRefusal(hostPath, W_OK); }

}  // namespace kelvato
