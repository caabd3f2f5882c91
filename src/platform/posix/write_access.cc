#include "platform/posix/write_access.h"

#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>

namespace kelvato {

int writeRefusal(const std::string& hostPath) {
  // The kernel's check itself; the C library's faccessat would reason from
  // mode bits where this call is missing.
  if (syscall(SYS_faccessat2, AT_FDCWD, hostPath.c_str(), W_OK, AT_EACCESS) == 0) return 0;
  if (errno != ENOSYS) return errno;
  // An older kernel: an open for writing, which changes nothing, says it.
  const int fd = ::open(hostPath.c_str(), O_WRONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return errno;
  ::close(fd);
  return 0;
}

}  // namespace kelvato
