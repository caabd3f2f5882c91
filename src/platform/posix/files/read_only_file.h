#pragma once

#include <sys/stat.h>

#include <memory>

#include "host/host_file.h"
#include "platform/common/host_notices.h"
#include "platform/posix/files/file_names.h"
#include "platform/posix/files/held_directory.h"

namespace kelvato {

/// The regular file open for reading only on `fd` (taken), whose status as
/// it was opened is `opened`. Nothing is ever written through it, so it
/// saves system calls where that changes nothing the caller can tell:
/// positioned reads are served from one small block of the file read at
/// once (a read past the bytes a block holds goes to the file again, so a
/// file that grew is seen), and the end of the file is told from its status
/// where that says what a read would, that status standing for the stamp
/// asked for next.
std::unique_ptr<HostFile> readOnlyFile(int fd, FileNames names, Place place, HostNotices* notices,
                                       const struct stat& opened);

/// Called as a file is about to be opened for reading, whether that then
/// works or not: no block read before is used again. So a record read
/// after the run has gone on to an area's files is read from the file as
/// it is then, and a medium gone meanwhile fails that read.
void noteOpeningForReading();

}  // namespace kelvato
