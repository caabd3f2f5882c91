// Standard output before any host exists, for what a program answers
// without its run-time support.
#include <unistd.h>

#include <cerrno>

#include "platform/common/platform_host.h"

namespace kelvato {

bool writeStandardOutput(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(1, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

}  // namespace kelvato
