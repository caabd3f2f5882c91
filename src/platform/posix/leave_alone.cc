#include "platform/posix/leave_alone.h"

#include <sys/stat.h>
#include <unistd.h>

#include "platform/posix/link_rule.h"
#include "platform/posix/metadata_copy.h"
#include "platform/posix/write_access.h"

namespace kelvato {

bool posixMayLeaveAlone(const FileNames& names, const FileNames& permissionsFrom,
                        ReplaceTarget target) noexcept {
  try {
    const bool list = target == ReplaceTarget::kList;
    // The same file a replacement would stand in for: for a backup the
    // entry at its name, which is replaced even when it is a link.
    const std::string resolved =
        resolveTrustedLinks(names, list ? LastLink::kFollow : LastLink::kKeep);
    struct stat existing {};
    if (::lstat(resolved.c_str(), &existing) != 0 || !S_ISREG(existing.st_mode)) return false;
    if (accessRefusal(resolved, R_OK | W_OK) != 0) return false;
    if (accessRefusal(parentDirectory(resolved), W_OK | X_OK) != 0) return false;
    // A list is its own model: nothing to compare.
    if (list && permissionsFrom.host == names.host) return true;
    const std::string modelPath = resolveTrustedLinks(permissionsFrom, LastLink::kFollow);
    struct stat model {};
    if (::stat(modelPath.c_str(), &model) != 0) return false;
    // A backup that is the list's own file is no copy of it: it gets a file
    // of its own, or writing the list would empty both.
    if (model.st_dev == existing.st_dev && model.st_ino == existing.st_ino) return list;
    return hasMetadataOf(resolved, existing, modelPath, model);
  } catch (...) {
    return false;
  }
}

}  // namespace kelvato
