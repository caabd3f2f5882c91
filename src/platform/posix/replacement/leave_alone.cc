#include "platform/posix/replacement/leave_alone.h"

#include <sys/stat.h>
#include <unistd.h>

#include <optional>

#include "platform/posix/files/directory_walk.h"
#include "platform/posix/files/write_access.h"
#include "platform/posix/replacement/metadata_copy.h"

namespace kelvato {

namespace {

/// The place of `names` and the status of its entry: the one its walk took
/// just now where it took one, else taken here. False when there is none.
bool placeAndStatus(const FileNames& names, LastLink last, Place& place, struct stat& info) {
  std::optional<struct stat> looked;
  place = placeOf(names, last, &looked);
  if (!looked) return statIn(place, info) == 0;
  info = *looked;
  return true;
}

}  // namespace

bool posixMayLeaveAlone(const FileNames& names, const FileNames& permissionsFrom,
                        ReplaceTarget target) noexcept {
  try {
    const bool list = target == ReplaceTarget::kList;
    // The same file a replacement would stand in for: for a backup the
    // entry at its name, which is replaced even when it is a link.
    Place place;
    struct stat existing {};
    if (!placeAndStatus(names, list ? LastLink::kFollow : LastLink::kKeep, place, existing) ||
        !S_ISREG(existing.st_mode)) {
      return false;
    }
    if (accessRefusal(place, R_OK | W_OK) != 0) return false;
    if (place.directory->writeRefusal() != 0) return false;
    // A list is its own model: nothing to compare.
    if (list && permissionsFrom.host == names.host) return true;
    Place modelPlace;
    struct stat model {};
    if (!placeAndStatus(permissionsFrom, LastLink::kFollow, modelPlace, model) ||
        !S_ISREG(model.st_mode)) {
      return false;
    }
    // A backup that is the list's own file is no copy of it: it gets a file
    // of its own, or writing the list would empty both.
    if (model.st_dev == existing.st_dev && model.st_ino == existing.st_ino) return list;
    return hasMetadataOf(place, existing, modelPlace, model);
  } catch (...) {
    return false;
  }
}

}  // namespace kelvato
