#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <string>

namespace kelvato {

/// Why the file or directory whose status is `status` could have been
/// changed by someone other than root and `runner`; empty when it could
/// not: owned by root or the runner, writable by neither its group nor
/// others. "owned by another user (uid 1001), ..." or "writable by its
/// group or by others (mode 0775)".
std::string rightsProblem(const struct stat& status, uid_t runner);

/// Why a module file whose status is `file`, in a directory whose status
/// is `directory`, may not be loaded by a program running as `runner`;
/// empty when it may. Loading runs the module's code with the runner's
/// rights, so only a regular file that nobody else could have written or
/// swapped is taken: the file and its directory pass rightsProblem (a
/// sticky directory others may write is no exception: anyone could have
/// put the file there first).
std::string moduleRightsProblem(const struct stat& file, const struct stat& directory,
                                uid_t runner);

}  // namespace kelvato
