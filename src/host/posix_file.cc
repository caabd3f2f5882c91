#include "host/posix_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "errors/failure.h"

namespace kelvato {

namespace {

constexpr mode_t kCreateMode = 0666;
constexpr const char* kNotRegular = "Not a regular file";

[[noreturn]] void raiseIo(std::string_view dosPath, const char* reason) {
  raiseFailure(FailureKind::kIo, std::string(dosPath) + ": " + reason);
}

[[noreturn]] void raiseErrno(std::string_view dosPath, int error) {
  raiseIo(dosPath, std::strerror(error));
}

// The directory that holds `hostPath`, for making a new entry durable.
std::string parentDirectory(const std::string& hostPath) {
  const std::size_t slash = hostPath.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return hostPath.substr(0, slash);
}

// Some file systems cannot sync a descriptor at all (EINVAL); then there is
// nothing more this open can make durable.
void syncDescriptor(int fd, std::string_view dosPath) {
  if (fsync(fd) != 0 && errno != EINVAL) raiseErrno(dosPath, errno);
}

class PosixFile : public HostFile {
 public:
  PosixFile(int fd, std::string dosPath, std::string hostPath, bool created)
      : fd_(fd), dosPath_(std::move(dosPath)), hostPath_(std::move(hostPath)), created_(created) {}
  PosixFile(const PosixFile&) = delete;
  PosixFile& operator=(const PosixFile&) = delete;
  ~PosixFile() override {
    if (fd_ >= 0) ::close(fd_);
  }

  std::size_t read(char* buffer, std::size_t size) override {
    for (;;) {
      const ssize_t got = ::read(openFd(), buffer, size);
      if (got >= 0) return static_cast<std::size_t>(got);
      if (errno != EINTR) raiseErrno(dosPath_, errno);
    }
  }

  std::size_t readAt(std::uint64_t offset, char* buffer, std::size_t size) override {
    std::size_t done = 0;
    while (done < size) {
      const ssize_t got =
          ::pread(openFd(), buffer + done, size - done, static_cast<off_t>(offset + done));
      if (got == 0) break;
      if (got > 0) {
        done += static_cast<std::size_t>(got);
      } else if (errno != EINTR) {
        raiseErrno(dosPath_, errno);
      }
    }
    return done;
  }

  void write(const char* data, std::size_t size) override {
    std::size_t done = 0;
    while (done < size) {
      const ssize_t put = ::write(openFd(), data + done, size - done);
      if (put > 0) {
        done += static_cast<std::size_t>(put);
      } else if (put == 0) {
        raiseErrno(dosPath_, EIO);
      } else if (errno != EINTR) {
        raiseErrno(dosPath_, errno);
      }
    }
  }

  void sync() override {
    syncDescriptor(openFd(), dosPath_);
    if (created_) syncDirectory();
  }

  void close() override {
    if (fd_ < 0) return;
    const int fd = fd_;
    fd_ = -1;
    // On Linux the descriptor is gone even when close reports EINTR.
    if (::close(fd) != 0 && errno != EINTR) raiseErrno(dosPath_, errno);
  }

 private:
  int openFd() const {
    if (fd_ < 0) raiseErrno(dosPath_, EBADF);
    return fd_;
  }

  void syncDirectory() {
    const int dir = ::open(parentDirectory(hostPath_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) raiseErrno(dosPath_, errno);
    const int syncError = fsync(dir) != 0 ? errno : 0;
    ::close(dir);
    if (syncError != 0 && syncError != EINVAL) raiseErrno(dosPath_, syncError);
  }

  int fd_;
  std::string dosPath_;
  std::string hostPath_;
  bool created_;
};

// Owns a descriptor while it is being checked, so every failure closes it.
class PendingFd {
 public:
  explicit PendingFd(int fd) : fd_(fd) {}
  PendingFd(const PendingFd&) = delete;
  PendingFd& operator=(const PendingFd&) = delete;
  ~PendingFd() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  int release() { return std::exchange(fd_, -1); }

 private:
  int fd_;
};

// Refuses anything but a regular file, then makes the descriptor blocking
// again: it was opened non-blocking so that a FIFO could not hang the open.
// `openFlags` are the flags it was opened with.
void checkRegularAndBlock(const PendingFd& fd, std::string_view dosPath, int openFlags) {
  struct stat status {};
  if (fstat(fd.get(), &status) != 0) raiseErrno(dosPath, errno);
  if (S_ISDIR(status.st_mode)) raiseErrno(dosPath, EISDIR);
  if (!S_ISREG(status.st_mode)) raiseIo(dosPath, kNotRegular);
  if (fcntl(fd.get(), F_SETFL, openFlags & ~O_NONBLOCK) != 0) raiseErrno(dosPath, errno);
}

int openRetryingEintr(const std::string& hostPath, int flags, mode_t mode = 0) {
  for (;;) {
    const int fd = ::open(hostPath.c_str(), flags, mode);
    if (fd >= 0 || errno != EINTR) return fd;
  }
}

struct WriteOpen {
  int fd;  // -1 with errno set when the open failed
  bool created;
};

constexpr int kReadFlags = O_RDONLY | O_NONBLOCK | O_CLOEXEC;
constexpr int kWriteFlags = O_WRONLY | O_NONBLOCK | O_CLOEXEC;

// An existing target, the usual case, is opened without truncation so that
// it can be checked before it is emptied, and a device is never truncated.
// Creating exclusively tells whether this open made the entry.
WriteOpen openForWriting(const std::string& hostPath) {
  int fd = openRetryingEintr(hostPath, kWriteFlags);
  if (fd >= 0 || errno != ENOENT) return {fd, false};
  fd = openRetryingEintr(hostPath, kWriteFlags | O_CREAT | O_EXCL, kCreateMode);
  if (fd >= 0 || errno != EEXIST) return {fd, true};
  // A dangling symbolic link, or made meanwhile: open it the ordinary way.
  return {openRetryingEintr(hostPath, kWriteFlags | O_CREAT, kCreateMode), true};
}

const std::string& requireHostPath(std::string_view dosPath,
                                   const std::optional<std::string>& hostPath) {
  if (!hostPath) raiseErrno(dosPath, ENOENT);
  return *hostPath;
}

}  // namespace

std::unique_ptr<HostFile> openPosixFileForReading(std::string_view dosPath,
                                                  const std::optional<std::string>& hostPath) {
  const std::string& path = requireHostPath(dosPath, hostPath);
  PendingFd fd(openRetryingEintr(path, kReadFlags));
  if (fd.get() < 0) raiseErrno(dosPath, errno);
  checkRegularAndBlock(fd, dosPath, kReadFlags);
  return std::make_unique<PosixFile>(fd.release(), std::string(dosPath), path, false);
}

std::unique_ptr<HostFile> createPosixFileForWriting(std::string_view dosPath,
                                                    const std::optional<std::string>& hostPath) {
  const std::string& path = requireHostPath(dosPath, hostPath);
  const WriteOpen opened = openForWriting(path);
  PendingFd fd(opened.fd);
  if (fd.get() < 0) raiseErrno(dosPath, errno);
  checkRegularAndBlock(fd, dosPath, kWriteFlags);
  if (!opened.created && ftruncate(fd.get(), 0) != 0) raiseErrno(dosPath, errno);
  return std::make_unique<PosixFile>(fd.release(), std::string(dosPath), path, opened.created);
}

}  // namespace kelvato
