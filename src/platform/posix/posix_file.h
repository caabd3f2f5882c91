#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "host/host_file.h"

namespace kelvato {

/// A file's two names: the DOS path the program used, and the host path it
/// became (none when it names no host file: an unmapped drive, a NUL byte).
/// Failures name both: "<dos> (<host>): <operation>: <reason>".
struct FileNames {
  std::string dos;
  std::optional<std::string> host;
};

/// Opens the regular file for reading. Raises Failure (kIo) when it is
/// missing, is not a regular file or cannot be opened.
std::unique_ptr<HostFile> openPosixFileForReading(const FileNames& names);

/// Opens the file for writing in place, created (mode 0666 less the umask)
/// when missing and emptied when present. A target that exists but is not
/// a regular file is refused before it is touched.
std::unique_ptr<HostFile> createPosixFileForWriting(const FileNames& names);

/// Starts the new content of the file (see Host::createReplacement): a
/// temporary in the target's directory, named as the target with the
/// extension "$$$", created afresh (whatever held that name is removed,
/// never followed) with the permission bits, and where allowed the owner,
/// of `permissionsFrom`.
std::unique_ptr<ReplacementFile> createPosixReplacement(const FileNames& names,
                                                        const FileNames& permissionsFrom,
                                                        ReplaceTarget target);

/// The temporary's name for a target named `name`: its extension becomes "$$$".
std::string temporaryNameFor(std::string_view name);

}  // namespace kelvato
