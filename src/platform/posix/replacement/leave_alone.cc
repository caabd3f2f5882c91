#include "platform/posix/replacement/leave_alone.h"

#include <sys/stat.h>
#include <unistd.h>

#include "platform/posix/files/directory_walk.h"
#include "platform/posix/files/write_access.h"
#include "platform/posix/replacement/metadata_copy.h"

namespace kelvato {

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
    if (place.directory->writeRefusal() != 0) return false;
    // A list is its own model: nothing to compare.
    if (list && permissionsFrom.host == names.host) return true;
    const Place modelPlace = placeOf(permissionsFrom, LastLink::kFollow);
    struct stat model {};
    if (statIn(modelPlace, model) != 0 || !S_ISREG(model.st_mode)) return false;
    // A backup that is the list's own file is no copy of it: it gets a file
    // of its own, or writing the list would empty both.
    if (model.st_dev == existing.st_dev && model.st_ino == existing.st_ino) return list;
    return hasMetadataOf(place, existing, modelPlace, model);
  } catch (...) {
    return false;
  }
}

}  // namespace kelvato
