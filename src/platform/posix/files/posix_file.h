#pragma once

#include <memory>

#include "host/host_file.h"
#include "platform/common/host_notices.h"
#include "platform/posix/files/file_names.h"

namespace kelvato {

/// Opens the regular file for reading. Symbolic links on the way are
/// followed only by the walk's link rule (platform/posix/files/directory_walk.h). Raises
/// Failure (kIo) when it is missing, is not a regular file or cannot be
/// opened. What taking the board's lock through it has to tell goes to
/// `notices`, when given.
std::unique_ptr<HostFile> openPosixFileForReading(const FileNames& names,
                                                  HostNotices* notices = nullptr);

/// Opens the file for writing in place, created (mode 0666 less the umask)
/// when missing and emptied when present. A target that exists but is not
/// a regular file is refused before it is touched; links as for reading.
std::unique_ptr<HostFile> createPosixFileForWriting(const FileNames& names);

/// Creates a file without a name for reading and writing in $TMPDIR (else
/// /tmp), private to the runner; it is gone once closed.
std::unique_ptr<HostFile> createPosixScratchFile();

}  // namespace kelvato
