#include "platform/posix/temporary_names.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/posix/file_names.h"

namespace kelvato {

std::string temporaryNameFor(std::string_view name) { return temporaryNameFor(name, getpid()); }

void removeLeftoverTemporaries(const std::string& hostPath) {
  const std::string name = baseName(hostPath);
  const std::string directory = parentDirectory(hostPath);
  DIR* listing = ::opendir(directory.c_str());
  if (listing == nullptr) return;
  const int dirFd = ::dirfd(listing);
  while (const dirent* entry = ::readdir(listing)) {
    const std::optional<std::int64_t> pid = temporaryOwnerOf(entry->d_name, name);
    if (!pid) continue;
    struct stat info {};
    if (::fstatat(dirFd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (!S_ISREG(info.st_mode) || info.st_uid != geteuid() || info.st_nlink != 1) continue;
    if (*pid == getpid() || ::kill(static_cast<pid_t>(*pid), 0) == 0 || errno != ESRCH) continue;
    ::unlinkat(dirFd, entry->d_name, 0);
  }
  ::closedir(listing);
}

}  // namespace kelvato
