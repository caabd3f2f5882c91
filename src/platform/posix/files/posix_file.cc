#include "platform/posix/files/posix_file.h"

#include <cstdlib>

#include "platform/posix/files/directory_walk.h"
#include "platform/posix/files/open_file.h"
#include "platform/posix/files/read_only_file.h"

namespace kelvato {

namespace {

constexpr mode_t kCreateMode = 0666;
constexpr const char* kNotRegular = "Not a regular file";

using PosixFile = PosixFileOf<HostFile>;

// Refuses anything but a regular file: it was opened non-blocking so that
// a FIFO could not hang the open, which a regular file never does. Its
// status as it was opened.
struct stat checkRegular(const PendingFd& fd, const FileNames& names) {
  struct stat status {};
  if (fstat(fd.get(), &status) != 0) raiseErrno(names, "stat", errno);
  if (S_ISDIR(status.st_mode)) raiseErrno(names, "open", EISDIR);
  if (!S_ISREG(status.st_mode)) raiseIo(names, "open", kNotRegular);
  return status;
}

struct WriteOpen {
  int fd;  // -1 with errno set when the open failed
  bool created;
};

// Every link was resolved by the walk; one that appears meanwhile is not
// followed (openIn never does).
constexpr int kReadFlags = O_RDONLY | O_NONBLOCK;
constexpr int kWriteFlags = O_WRONLY | O_NONBLOCK;

// An existing target, the usual case, is opened without truncation so that
// it can be checked before it is emptied, and a device is never truncated.
// Creating exclusively tells whether this open made the entry.
WriteOpen openForWriting(const Place& place) {
  int fd = openIn(place, kWriteFlags);
  if (fd >= 0 || errno != ENOENT || !place.directory) return {fd, false};
  fd = openIn(place, kWriteFlags | O_CREAT | O_EXCL, kCreateMode);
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
  int fd = ::open(directory.c_str(), O_TMPFILE | O_RDWR | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
    // A file system without unnamed files: a private name, gone at once.
    std::string path = directory + "/.kelvato-scratch-XXXXXX";
    fd = ::mkostemp(path.data(), O_CLOEXEC);
    if (fd >= 0) ::unlink(path.c_str());
  }
  if (fd < 0) raiseErrno(names, "create", errno);
  return std::make_unique<PosixFile>(fd, names, Place{}, false);
}

std::unique_ptr<HostFile> openPosixFileForReading(const FileNames& names, HostNotices* notices) {
  noteOpeningForReading();
  Place place = placeOf(names, LastLink::kFollow);
  PendingFd fd(openIn(place, kReadFlags));
  if (fd.get() < 0) raiseErrno(names, "open", errno);
  const struct stat opened = checkRegular(fd, names);
  return readOnlyFile(fd.release(), names, std::move(place), notices, opened);
}

std::unique_ptr<HostFile> createPosixFileForWriting(const FileNames& names) {
  Place place = placeOf(names, LastLink::kFollow);
  const WriteOpen opened = openForWriting(place);
  PendingFd fd(opened.fd);
  if (fd.get() < 0) raiseErrno(names, "open", errno);
  checkRegular(fd, names);
  if (!opened.created && ftruncate(fd.get(), 0) != 0) raiseErrno(names, "truncate", errno);
  FileNames resolved = names;
  resolved.host = place.path;
  return std::make_unique<PosixFile>(fd.release(), std::move(resolved), std::move(place),
                                     opened.created);
}

}  // namespace kelvato
