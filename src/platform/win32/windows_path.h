#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace kelvato {

/// The directory that drive `letter` (a capital) stands for; empty when the
/// letter is the machine's own drive.
using DriveDirectory = std::function<std::wstring(char letter)>;

/// The Windows path that DOS path `dosPath` (code page 437) names. A DOS
/// path is a Windows path already; only these differ:
/// - a drive "X:" that `driveDirectory` maps stands for that directory, and
///   what follows is taken from there (with or without a separator after
///   the colon), never climbing above it;
/// - "\" and "/" both separate names, doubled separators count once (so a
///   leading "\\" is the root, never a network share), "." and ".." are
///   walked here;
/// - the bytes become the code page's characters.
/// Names are not matched to existing entries: the file system itself
/// ignores case. Nothing when the path cannot name a file (a NUL byte, or a
/// colon inside a name, which would name a stream or a device).
std::optional<std::wstring> windowsPathFor(std::string_view dosPath,
                                           const DriveDirectory& driveDirectory);

/// The directory KELVATO_DRIVE_<letter> names; empty when it is unset.
std::wstring driveDirectoryFromEnvironment(char letter);

}  // namespace kelvato
