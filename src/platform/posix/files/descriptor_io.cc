#include "platform/posix/files/descriptor_io.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace kelvato {

int writeAllToDescriptor(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t put = ::write(fd, bytes.data(), bytes.size());
    if (put > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(put));
    } else if (put == 0) {
      return EIO;
    } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
      // Inherited in non-blocking mode: wait until it takes more rather
      // than losing bytes.
      pollfd entry{fd, POLLOUT, 0};
      if (poll(&entry, 1, -1) < 0 && errno != EINTR) return errno;
    } else if (errno != EINTR) {
      return errno;
    }
  }
  return 0;
}

std::string systemReason(int error) { return std::strerror(error); }

}  // namespace kelvato
