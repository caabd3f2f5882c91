#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace kelvato {

class HeldDirectories;

/// A file's two names: the DOS path the program used, and the host path it
/// became (none when it names no host file: an unmapped drive, a NUL byte),
/// and for a file the program writes on its way to another, the role it
/// plays ("the backup", "the new list"). Failures name all of them:
/// "<role> <dos> (<host>): <operation>: <reason>". A file of the host's
/// own has no DOS path, and its failures say "<role> <host>: ..." ("a
/// scratch file in /tmp: write: No space left on device").
struct FileNames {
  std::string dos;
  std::optional<std::string> host;
  std::string role;
  /// Without a host path: why, when it is more than a missing file (a
  /// drive with no mapping).
  std::string unreachable = {};
  /// For a file that is not there: the words its reason ends with (where
  /// it was looked for), from the host that made the names and outlives
  /// them; none for a file of the host's own.
  const std::function<std::string(const FileNames&)>* notFound = nullptr;
  /// The directories the host walked for the run, which its files are
  /// reached through; none: each is walked afresh.
  HeldDirectories* held = nullptr;
};

/// The names as failures show them; a NUL byte shows as "\0", never cuts.
std::string describe(const FileNames& names);

/// Raises Failure (kIo): "<names>: <operation>: <reason>".
[[noreturn]] void raiseIo(const FileNames& names, std::string_view operation,
                          std::string_view reason);
/// The same with the system's reason for errno `error`, and for a file or
/// directory that is not there (ENOENT, ENOTDIR) the names' notFound words.
[[noreturn]] void raiseErrno(const FileNames& names, std::string_view operation, int error);

/// The host path, or the failure of an open of a path that names no file.
const std::string& requireHostPath(const FileNames& names);

/// The directory part of a host path ("." for a bare name, "/" at the root).
std::string parentDirectory(const std::string& hostPath);
/// The last name of a host path.
std::string baseName(const std::string& hostPath);
/// `name` in the directory of `hostPath`.
std::string siblingPath(const std::string& hostPath, const std::string& name);

}  // namespace kelvato
