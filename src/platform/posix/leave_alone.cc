#include "platform/posix/leave_alone.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/posix/directory_walk.h"
#include "platform/posix/metadata_copy.h"
#include "platform/posix/open_file.h"
#include "platform/posix/write_access.h"

namespace kelvato {

namespace {

// Only to look: never a FIFO's wait, never a terminal taken.
constexpr int kLookFlags = O_RDONLY | O_NONBLOCK | O_NOCTTY;

}  // namespace

bool posixMayLeaveAlone(const FileNames& names, const FileNames& permissionsFrom,
                        ReplaceTarget target) noexcept {
  try {
    const bool list = target == ReplaceTarget::kList;
    // The same file a replacement would stand in for: for a backup the
    // entry at its name, which is replaced even when it is a link.
    const Place place = placeOf(names, list ? LastLink::kFollow : LastLink::kKeep);
    struct stat existing {};
    if (statIn(place, existing) != 0 || !S_ISREG(existing.st_mode)) return false;
    if (accessRefusal(place, R_OK | W_OK) != 0) return false;
    if (accessRefusal(place.itself(), W_OK | X_OK) != 0) return false;
    // A list is its own model: nothing to compare.
    if (list && permissionsFrom.host == names.host) return true;
    const PendingFd file(openIn(place, kLookFlags));
    const PendingFd modelFile(openIn(placeOf(permissionsFrom, LastLink::kFollow), kLookFlags));
    struct stat opened {};
    struct stat model {};
    if (file.get() < 0 || modelFile.get() < 0 || fstat(file.get(), &opened) != 0 ||
        fstat(modelFile.get(), &model) != 0 || opened.st_dev != existing.st_dev ||
        opened.st_ino != existing.st_ino) {
      return false;
    }
    // A backup that is the list's own file is no copy of it: it gets a file
    // of its own, or writing the list would empty both.
    if (model.st_dev == opened.st_dev && model.st_ino == opened.st_ino) return list;
    return hasMetadataOf(file.get(), opened, modelFile.get(), model);
  } catch (...) {
    return false;
  }
}

}  // namespace kelvato
