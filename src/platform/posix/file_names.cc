/*
 * Builds the text of file failures and takes host paths apart. raiseErrno words an errno and
 * passes it to raiseIo, which puts the text from describe in front and raises; requireHostPath
 * uses both, so it returns only when a host path is present. The path helpers work on the text
 * alone, without asking the file system.
 */
#include "platform/posix/file_names.h"

#include <cerrno>

#include "base/failure.h"
#include "platform/common/nuls_shown.h"
#include "platform/posix/descriptor_io.h"

namespace kelvato {

std::string describe(const FileNames& names) {
  std::string named;
  if (names.dos.empty() && names.host) {
    named = withNulsShown(*names.host);  // a file of the host's own
  } else {
    named = withNulsShown(names.dos);
    if (names.host) named += " (" + withNulsShown(*names.host) + ")";
  }
  // With either part empty, joining them yields the other one without a stray space.
  if (names.role.empty() || named.empty()) return names.role + named;
  return names.role + " " + named;
}

void raiseIo(const FileNames& names, std::string_view operation, std::string_view reason) {
  raiseFailure(FailureKind::kIo,
               describe(names) + ": " + std::string(operation) + ": " + std::string(reason));
}

namespace {

std::string notFoundWords(const FileNames& names) {
  return names.notFound != nullptr ? (*names.notFound)(names) : std::string();
}

}  // namespace

void raiseErrno(const FileNames& names, std::string_view operation, int error) {
  const bool notThere = error == ENOENT || error == ENOTDIR;
  raiseIo(names, operation, systemReason(error) + (notThere ? notFoundWords(names) : ""));
}

const std::string& requireHostPath(const FileNames& names) {
  // A drive without a mapping has no errno of its own, so its stored reason goes straight to
  // raiseIo; without such a reason the path fails as ENOENT.
  if (!names.host && !names.unreachable.empty()) {
    raiseIo(names, "open", names.unreachable + notFoundWords(names));
  }
  if (!names.host) raiseErrno(names, "open", ENOENT);
  return *names.host;
}

std::string parentDirectory(const std::string& hostPath) {
  const std::size_t slash = hostPath.find_last_of('/');
  if (slash == std::string::npos) return ".";
  // For "/a.dat" the slash is itself the directory; cutting before it would leave an empty path.
  if (slash == 0) return "/";
  return hostPath.substr(0, slash);
}

std::string baseName(const std::string& hostPath) {
  const std::size_t slash = hostPath.find_last_of('/');
  return slash == std::string::npos ? hostPath : hostPath.substr(slash + 1);
}

std::string siblingPath(const std::string& hostPath, const std::string& name) {
  const std::size_t slash = hostPath.find_last_of('/');
  return slash == std::string::npos ? name : hostPath.substr(0, slash + 1) + name;
}

}  // namespace kelvato
