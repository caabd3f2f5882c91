#pragma once

#include <string>
#include <string_view>

#include "platform/common/file_names.h"

namespace kelvato {

class HeldDirectories;

/// Host paths are the system's own bytes, which a failure shows as they are.
template <>
struct HostPathTraits<std::string> {
  static std::string text(const std::string& path) { return path; }
  static std::string missingReason();
  static std::string_view refusal(const std::string&) { return {}; }
};

/// A file's names (see BasicFileNames), and the directories they are
/// reached through.
struct FileNames : BasicFileNames<std::string> {
  /// The directories the host walked for the run, which its files are
  /// reached through; none: each is walked afresh.
  HeldDirectories* held = nullptr;
};

/// Raises Failure (kIo) with the system's reason for errno `error`, and for
/// a file or directory that is not there (ENOENT, ENOTDIR) the names'
/// notFound words.
[[noreturn]] void raiseErrno(const FileNames& names, std::string_view operation, int error);

/// The directory part of a host path ("." for a bare name, "/" at the root).
std::string parentDirectory(const std::string& hostPath);
/// The last name of a host path.
std::string baseName(const std::string& hostPath);
/// `name` in the directory of `hostPath`.
std::string siblingPath(const std::string& hostPath, const std::string& name);

}  // namespace kelvato
