#pragma once

#include <string>

#include "platform/posix/files/file_names.h"
#include "platform/posix/files/held_directory.h"

namespace kelvato {

/// Flushes descriptor `fd` to stable storage; 0 or the errno. A file system
/// that cannot sync a descriptor at all (EINVAL) has nothing more to make
/// durable.
int syncError(int fd);

/// Makes the entries of the directory that holds `place` durable; a
/// failure names `names`.
void syncDirectoryOf(const FileNames& names, const Place& place);

}  // namespace kelvato
