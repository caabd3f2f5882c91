#include "platform/posix/lock/lock_holder.h"

#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

namespace kelvato {

namespace {

/// Whether `text` ("fe:01:131" : major and minor in hex, the inode in
/// decimal) names the file whose status is `file`.
bool namesFile(const std::string& text, const struct stat& file) {
  unsigned major = 0;
  unsigned minor = 0;
  unsigned long long inode = 0;
  char end = '\0';
  return std::sscanf(text.c_str(), "%x:%x:%llu%c", &major, &minor, &inode, &end) == 3 &&
         major == ::major(file.st_dev) && minor == ::minor(file.st_dev) && inode == file.st_ino;
}

}  // namespace

std::optional<pid_t> lockHolderIn(std::istream& locks, const struct stat& file) {
  // "1: FLOCK  ADVISORY  WRITE 4711 fe:01:131 0 EOF"; a waiter has "->"
  // after its number.
  for (std::string line; std::getline(locks, line);) {
    std::istringstream fields(line);
    std::string number, kind, mode, access, where;
    long pid = 0;
    if (!(fields >> number >> kind) || kind == "->") continue;
    if (!(fields >> mode >> access >> pid >> where)) continue;
    if (pid > 0 && pid != ::getpid() && namesFile(where, file)) return static_cast<pid_t>(pid);
  }
  return std::nullopt;
}

std::optional<pid_t> lockHolder(const struct stat& file) {
  std::ifstream locks("/proc/locks");
  return lockHolderIn(locks, file);
}

}  // namespace kelvato
