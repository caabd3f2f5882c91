/*
 * Turns a descriptor into a callable that writes every byte it is given or raises kIo under the
 * sink's name.
 */
#include "host/byte_sink.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "errors/failure.h"

namespace kelvato {

namespace {

[[noreturn]] void raiseWriteFailure(const std::string& name, int error) {
  raiseFailure(FailureKind::kIo, name + ": " + std::strerror(error));
}

// A descriptor inherited in non-blocking mode says EAGAIN when full; wait
// until it takes more rather than losing output.
void waitUntilWritable(int fd, const std::string& name) {
  pollfd entry{fd, POLLOUT, 0};
  // The -1 timeout waits without limit; after a signal the caller's loop simply tries the write
  // again.
  if (poll(&entry, 1, -1) < 0 && errno != EINTR) raiseWriteFailure(name, errno);
}

void writeAll(int fd, const std::string& name, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t put = ::write(fd, bytes.data(), bytes.size());
    if (put > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(put));
    } else if (put == 0) {
      // A write of zero bytes sets no errno, so EIO stands in and the loop cannot spin.
      raiseWriteFailure(name, EIO);
    } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
      waitUntilWritable(fd, name);
    } else if (errno != EINTR) {
      raiseWriteFailure(name, errno);
    }
  }
}

}  // namespace

ByteSink descriptorSink(int fd, std::string name) {
  // The descriptor is only copied and not closed here, so it must stay open while the sink is
  // used.
  return [fd, name = std::move(name)](std::string_view bytes) { writeAll(fd, name, bytes); };
}

}  // namespace kelvato
