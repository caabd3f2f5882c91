#include "platform/posix/posix_file.h"

#include <cstdlib>

#include "platform/posix/link_rule.h"
#include "platform/posix/open_file.h"

namespace kelvato {

namespace {

constexpr mode_t kCreateMode = 0666;
constexpr const char* kNotRegular = "Not a regular file";

using PosixFile = PosixFileOf<HostFile>;

// Refuses anything but a regular file, then makes the descriptor blocking
// again: it was opened non-blocking so that a FIFO could not hang the open.
// `openFlags` are the flags it was opened with.
void checkRegularAndBlock(const PendingFd& fd, const FileNames& names, int openFlags) {
  struct stat status {};
  if (fstat(fd.get(), &status) != 0) raiseErrno(names, "stat", errno);
  if (S_ISDIR(status.st_mode)) raiseErrno(names, "open", EISDIR);
  if (!S_ISREG(status.st_mode)) raiseIo(names, "open", kNotRegular);
  if (fcntl(fd.get(), F_SETFL, openFlags & ~O_NONBLOCK) != 0) raiseErrno(names, "open", errno);
}

struct WriteOpen {
  int fd;  // -1 with errno set when the open failed
  bool created;
};

// Every link was resolved by the link rule; one that appears meanwhile is
// not followed.
constexpr int kReadFlags = O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC;
constexpr int kWriteFlags = O_WRONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC;

// An existing target, the usual case, is opened without truncation so that
// it can be checked before it is emptied, and a device is never truncated.
// Creating exclusively tells whether this open made the entry.
WriteOpen openForWriting(const std::string& hostPath) {
  int fd = openRetryingEintr(hostPath, kWriteFlags);
  if (fd >= 0 || errno != ENOENT) return {fd, false};
  fd = openRetryingEintr(hostPath, kWriteFlags | O_CREAT | O_EXCL, kCreateMode);
  return {fd, true};
}

/// Where files without a name are made: the user's choice, else /tmp.
std::string scratchDirectory() {
  const char* chosen = std::getenv("TMPDIR");
  return chosen != nullptr && *chosen != '\0' ? chosen : "/tmp";
}

}  // namespace

std::unique_ptr<HostFile> createPosixScratchFile() {
  const std::string directory = scratchDirectory();
  // Named by its directory, as it has no name of its own.
  const FileNames names{"", directory, "a scratch file in"};
  int fd = openRetryingEintr(directory, O_TMPFILE | O_RDWR | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
    // A file system without unnamed files: a private name, gone at once.
    std::string path = directory + "/.kelvato-scratch-XXXXXX";
    fd = ::mkostemp(path.data(), O_CLOEXEC);
    if (fd >= 0) ::unlink(path.c_str());
  }
  if (fd < 0) raiseErrno(names, "create", errno);
  return std::make_unique<PosixFile>(fd, names, false);
}

std::unique_ptr<HostFile> openPosixFileForReading(const FileNames& names, HostNotices* notices) {
  const std::string path = resolveTrustedLinks(names, LastLink::kFollow);
  PendingFd fd(openRetryingEintr(path, kReadFlags));
  if (fd.get() < 0) raiseErrno(names, "open", errno);
  checkRegularAndBlock(fd, names, kReadFlags);
  return std::make_unique<PosixFile>(fd.release(), names, false, notices);
}

std::unique_ptr<HostFile> createPosixFileForWriting(const FileNames& names) {
  const std::string path = resolveTrustedLinks(names, LastLink::kFollow);
  const WriteOpen opened = openForWriting(path);
  PendingFd fd(opened.fd);
  if (fd.get() < 0) raiseErrno(names, "open", errno);
  checkRegularAndBlock(fd, names, kWriteFlags);
  if (!opened.created && ftruncate(fd.get(), 0) != 0) raiseErrno(names, "truncate", errno);
  FileNames resolved = names;
  resolved.host = path;
  return std::make_unique<PosixFile>(fd.release(), std::move(resolved), opened.created);
}

}  // namespace kelvato
