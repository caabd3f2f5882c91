/*
 * Splits POSIX host paths at their last slash, as text alone, and turns errno values into raised
 * failures.
 */
#include "platform/posix/files/file_names.h"

#include <cerrno>

#include "platform/posix/files/descriptor_io.h"

namespace kelvato {

std::string HostPathTraits<std::string>::missingReason() { return systemReason(ENOENT); }

void raiseErrno(const FileNames& names, std::string_view operation, int error) {
  // ENOTDIR counts as not there too: a path that runs through a plain file can name nothing.
  if (error == ENOENT || error == ENOTDIR) raiseNotThere(names, operation, systemReason(error));
  raiseIo(names, operation, systemReason(error));
}

std::string parentDirectory(const std::string& hostPath) {
  const std::size_t slash = hostPath.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return hostPath.substr(0, slash);
}

std::string baseName(const std::string& hostPath) {
  const std::size_t slash = hostPath.find_last_of('/');
  return slash == std::string::npos ? hostPath : hostPath.substr(slash + 1);
}

std::string siblingPath(const std::string& hostPath, const std::string& name) {
  const std::size_t slash = hostPath.find_last_of('/');
  // The prefix keeps its slash, so "/a" with "b" gives "/b" and the root needs no case of its own.
  return slash == std::string::npos ? name : hostPath.substr(0, slash + 1) + name;
}

}  // namespace kelvato
