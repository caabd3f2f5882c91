#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "host/host_file.h"

namespace kelvato {

/// Opens the regular file at `hostPath` for reading. Raises Failure (kIo,
/// "<dosPath>: <reason>") when it is missing, is not a regular file or cannot
/// be opened; no `hostPath` (a path that names no host file) fails as missing.
std::unique_ptr<HostFile> openPosixFileForReading(std::string_view dosPath,
                                                  const std::optional<std::string>& hostPath);

/// Opens the file at `hostPath` for writing, created (mode 0666 less the umask)
/// when missing and emptied when present. Raises Failure as above; a target
/// that exists but is not a regular file is refused before it is touched.
std::unique_ptr<HostFile> createPosixFileForWriting(std::string_view dosPath,
                                                    const std::optional<std::string>& hostPath);

}  // namespace kelvato
