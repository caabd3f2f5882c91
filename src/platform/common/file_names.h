#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "base/failure.h"
#include "platform/common/nuls_shown.h"

namespace kelvato {

/// What a platform's host paths are like, given by each platform for its
/// own path type (std::string on POSIX, std::wstring on Windows):
///   static std::string text(const Path& path);
///     the path as a failure shows it, in code page 437;
///   static std::string missingReason();
///     the system's words for a file that is not there;
///   static std::string_view refusal(const Path& path);
///     why a path that names a file is never opened all the same, empty
///     for one that may be.
template <class Path>
struct HostPathTraits;

/// A file's two names: the DOS path the program used, and the host path it
/// became (none when it names no host file: an unmapped drive, a NUL byte),
/// and for a file the program writes on its way to another, the role it
/// plays ("the backup", "the new list"). Failures name all of them:
/// "<role> <dos> (<host>): <operation>: <reason>". A file of the host's
/// own has no DOS path, and its failures say "<role> <host>: ..." ("a
/// scratch file in /tmp: write: No space left on device").
template <class Path>
struct BasicFileNames {
  using NotFound = std::function<std::string(const BasicFileNames&)>;

  std::string dos;
  std::optional<Path> host;
  std::string role = {};
  /// Without a host path: why, when it is more than a missing file (a
  /// drive with no mapping).
  std::string unreachable = {};
  /// For a file that is not there: the words its reason ends with (where
  /// it was looked for), from the host that made the names and outlives
  /// them; none for a file of the host's own.
  const NotFound* notFound = nullptr;
};

/// The names as failures show them; a NUL byte shows as "\0", never cuts.
template <class Path>
std::string describe(const BasicFileNames<Path>& names) {
  std::string named;
  if (names.dos.empty() && names.host) {
    named = withNulsShown(HostPathTraits<Path>::text(*names.host));  // a file of the host's own
  } else {
    named = withNulsShown(names.dos);
    if (names.host) named += " (" + withNulsShown(HostPathTraits<Path>::text(*names.host)) + ")";
  }
  if (names.role.empty() || named.empty()) return names.role + named;
  return names.role + " " + named;
}

/// Raises Failure (kIo): "<names>: <operation>: <reason>".
template <class Path>
[[noreturn]] void raiseIo(const BasicFileNames<Path>& names, std::string_view operation,
                          std::string_view reason) {
  raiseFailure(FailureKind::kIo,
               describe(names) + ": " + std::string(operation) + ": " + std::string(reason));
}

/// The same for a file, or a directory on its way, that is not there: the
/// names' notFound words follow the reason.
template <class Path>
[[noreturn]] void raiseNotThere(const BasicFileNames<Path>& names, std::string_view operation,
                                std::string_view reason) {
  raiseIo(names, operation,
          std::string(reason) + (names.notFound != nullptr ? (*names.notFound)(names) : ""));
}

/// The host path to open, or the failure of an open of names that have none
/// (as a file not there, unless they say why) or of a path the platform
/// never opens.
template <class Path>
const Path& requireHostPath(const BasicFileNames<Path>& names) {
  if (!names.host) {
    raiseNotThere(
        names, "open",
        names.unreachable.empty() ? HostPathTraits<Path>::missingReason() : names.unreachable);
  }
  const std::string_view refusal = HostPathTraits<Path>::refusal(*names.host);
  if (!refusal.empty()) raiseIo(names, "open", refusal);
  return *names.host;
}

}  // namespace kelvato
