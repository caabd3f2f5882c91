#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <string>

namespace kelvato {

/// Why a module file whose status is `file`, in a directory whose status
/// is `directory`, may not be loaded by a program running as `runner`;
/// empty when it may. Loading runs the module's code with the runner's
/// rights, so only a file that nobody else could have written is taken:
/// a regular file owned by root or the runner, writable by neither its
/// group nor others, in a directory others may not write (unless it is
/// sticky and owned by root or the runner, so nobody else can rename or
/// remove the file in it).
std::string moduleRightsProblem(const struct stat& file, const struct stat& directory,
                                uid_t runner);

}  // namespace kelvato
