#include "platform/posix/posix_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <utility>

#include "base/failure.h"
#include "platform/posix/board_lock.h"
#include "platform/posix/descriptor_io.h"

namespace kelvato {

namespace {

constexpr mode_t kCreateMode = 0666;
constexpr const char* kNotRegular = "Not a regular file";
constexpr std::string_view kTemporaryExtension = "$$$";

std::string describe(const FileNames& names) {
  return names.host ? names.dos + " (" + *names.host + ")" : names.dos;
}

[[noreturn]] void raiseIo(const FileNames& names, const char* operation,
                          const std::string& reason) {
  raiseFailure(FailureKind::kIo, describe(names) + ": " + operation + ": " + reason);
}

[[noreturn]] void raiseErrno(const FileNames& names, const char* operation, int error) {
  raiseIo(names, operation, systemReason(error));
}

std::string parentDirectory(const std::string& hostPath) {
  const std::size_t slash = hostPath.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return hostPath.substr(0, slash);
}

// Some file systems cannot sync a descriptor at all (EINVAL); then there is
// nothing more to make durable.
int syncError(int fd) { return fsync(fd) != 0 && errno != EINVAL ? errno : 0; }

/// Makes the entries of the directory that holds `hostPath` durable.
void syncDirectoryOf(const FileNames& names, const std::string& hostPath) {
  const int dir = ::open(parentDirectory(hostPath).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) raiseErrno(names, "open directory", errno);
  const int error = syncError(dir);
  ::close(dir);
  if (error != 0) raiseErrno(names, "sync directory", error);
}

FileStamp stampOf(const struct stat& info) {
  return {static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino),
          static_cast<std::uint64_t>(info.st_size),
          static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec};
}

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

/// The open file; `Base` is HostFile or ReplacementFile.
template <class Base>
class PosixFileOf : public Base {
 public:
  PosixFileOf(int fd, FileNames names, bool created)
      : fd_(fd), names_(std::move(names)), created_(created) {}
  PosixFileOf(const PosixFileOf&) = delete;
  PosixFileOf& operator=(const PosixFileOf&) = delete;
  ~PosixFileOf() override {
    if (fd_ >= 0) ::close(fd_);
  }

  std::size_t read(char* buffer, std::size_t size) override {
    for (;;) {
      const ssize_t got = ::read(openFd(), buffer, size);
      if (got >= 0) return static_cast<std::size_t>(got);
      if (errno != EINTR) raiseErrno(names_, "read", errno);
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
        raiseErrno(names_, "read", errno);
      }
    }
    return done;
  }

  void write(const char* data, std::size_t size) override {
    if (int error = writeAllToDescriptor(openFd(), std::string_view(data, size))) {
      raiseErrno(names_, "write", error);
    }
  }

  void sync() override {
    if (int error = syncError(openFd())) raiseErrno(names_, "sync", error);
  }

  void syncEntry() override {
    openFd();
    if (created_) syncDirectoryOf(names_, *names_.host);
  }

  void close() override {
    if (fd_ < 0) return;
    board_.release();
    // On Linux the descriptor is gone even when close reports EINTR.
    if (::close(std::exchange(fd_, -1)) != 0 && errno != EINTR) raiseErrno(names_, "close", errno);
  }

  FileStamp stamp() override {
    struct stat info {};
    if (fstat(openFd(), &info) != 0) raiseErrno(names_, "stat", errno);
    return stampOf(info);
  }

  bool tryLock() override {
    return board_.tryTake(openFd(), parentDirectory(*names_.host), describe(names_));
  }

 protected:
  int openFd() const {
    if (fd_ < 0) raiseErrno(names_, "use", EBADF);
    return fd_;
  }

  int fd_;
  FileNames names_;
  bool created_;
  BoardLock board_;  // held from tryLock until the file is closed
};

using PosixFile = PosixFileOf<HostFile>;

/// A temporary beside the target that a commit renames over it.
class PosixReplacement : public PosixFileOf<ReplacementFile> {
 public:
  PosixReplacement(int fd, FileNames temporary, FileNames target, std::string resolvedTarget,
                   bool refuse)
      : PosixFileOf(fd, std::move(temporary), true),
        target_(std::move(target)),
        resolvedTarget_(std::move(resolvedTarget)),
        refuse_(refuse) {}
  ~PosixReplacement() override {
    if (!settled_) ::unlink(names_.host->c_str());
  }

  // The entry that matters is the target's, made durable by commit(); the
  // temporary's own entry need not be.
  void syncEntry() override { openFd(); }

  ReplaceOutcome commit(const FileStamp* expected) override {
    close();
    if (refuse_) return drop(ReplaceOutcome::kRefused);
    if (expected != nullptr) {
      struct stat info {};
      if (::stat(resolvedTarget_.c_str(), &info) != 0 || !(stampOf(info) == *expected)) {
        return drop(ReplaceOutcome::kTargetChanged);
      }
    }
    if (::rename(names_.host->c_str(), resolvedTarget_.c_str()) != 0) {
      const int error = errno;
      if (error == EXDEV || error == EBUSY || error == EPERM || error == EROFS) {
        return drop(ReplaceOutcome::kRefused);
      }
      raiseErrno(target_, "rename", error);
    }
    settled_ = true;
    syncDirectoryOf(target_, resolvedTarget_);
    return ReplaceOutcome::kReplaced;
  }

 private:
  ReplaceOutcome drop(ReplaceOutcome outcome) {
    settled_ = true;
    if (::unlink(names_.host->c_str()) != 0 && errno != ENOENT) {
      raiseErrno(names_, "remove", errno);
    }
    return outcome;
  }

  FileNames target_;
  std::string resolvedTarget_;
  bool refuse_;
  bool settled_ = false;
};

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

const std::string& requireHostPath(const FileNames& names) {
  if (!names.host) raiseErrno(names, "open", ENOENT);
  return *names.host;
}

/// The file a list's name leads to: a symbolic link is followed to the file
/// it names, so that file is replaced in its own directory and the link kept.
std::string resolvedList(const FileNames& names) {
  const std::string& path = requireHostPath(names);
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
  char* real = ::realpath(path.c_str(), nullptr);
  if (real == nullptr) raiseErrno(names, "resolve link", errno);
  std::string resolved(real);
  std::free(real);
  return resolved;
}

std::string baseName(const std::string& hostPath) {
  const std::size_t slash = hostPath.find_last_of('/');
  return slash == std::string::npos ? hostPath : hostPath.substr(slash + 1);
}

std::string siblingPath(std::string_view path, const std::string& name, const char* separators) {
  const std::size_t slash = path.find_last_of(separators);
  return slash == std::string_view::npos ? name : std::string(path.substr(0, slash + 1)) + name;
}

std::string siblingPath(const std::string& hostPath, const std::string& name) {
  return siblingPath(hostPath, name, "/");
}

std::string dosBaseName(std::string_view dosPath) {
  const std::size_t slash = dosPath.find_last_of("\\/:");
  return std::string(slash == std::string_view::npos ? dosPath : dosPath.substr(slash + 1));
}

/// Gives the new file the mode and, where the runner may, the owner of the
/// model; an owner that cannot be given is not an error.
void copyPermissions(int fd, const FileNames& temporary, const FileNames& model) {
  const std::string& modelPath = requireHostPath(model);
  struct stat info {};
  if (::stat(modelPath.c_str(), &info) != 0) {
    if (errno == ENOENT) return;  // nothing to copy: the default mode stays
    raiseErrno(model, "stat", errno);
  }
  struct stat made {};
  if (fstat(fd, &made) != 0) raiseErrno(temporary, "stat", errno);
  const bool sameOwner = made.st_uid == info.st_uid && made.st_gid == info.st_gid;
  if (!sameOwner && fchown(fd, info.st_uid, info.st_gid) != 0 && errno != EPERM) {
    raiseErrno(temporary, "chown", errno);
  }
  // After the owner: chown may clear the set-id bits.
  if (fchmod(fd, info.st_mode & 07777) != 0) raiseErrno(temporary, "chmod", errno);
}

}  // namespace

std::string temporaryNameFor(std::string_view name) {
  const std::size_t dot = name.find_last_of('.');
  return std::string(name.substr(0, dot)) + "." + std::string(kTemporaryExtension);
}

std::unique_ptr<HostFile> openPosixFileForReading(const FileNames& names) {
  const std::string& path = requireHostPath(names);
  PendingFd fd(openRetryingEintr(path, kReadFlags));
  if (fd.get() < 0) raiseErrno(names, "open", errno);
  checkRegularAndBlock(fd, names, kReadFlags);
  return std::make_unique<PosixFile>(fd.release(), names, false);
}

std::unique_ptr<HostFile> createPosixFileForWriting(const FileNames& names) {
  const std::string& path = requireHostPath(names);
  const WriteOpen opened = openForWriting(path);
  PendingFd fd(opened.fd);
  if (fd.get() < 0) raiseErrno(names, "open", errno);
  checkRegularAndBlock(fd, names, kWriteFlags);
  if (!opened.created && ftruncate(fd.get(), 0) != 0) raiseErrno(names, "truncate", errno);
  return std::make_unique<PosixFile>(fd.release(), names, opened.created);
}

std::unique_ptr<ReplacementFile> createPosixReplacement(const FileNames& names,
                                                        const FileNames& permissionsFrom,
                                                        ReplaceTarget target) {
  const std::string resolved =
      target == ReplaceTarget::kList ? resolvedList(names) : requireHostPath(names);
  // A list with other hard links is rewritten in place, so every name keeps
  // seeing it; a backup's other names are none of our business.
  struct stat info {};
  const bool refuse =
      target == ReplaceTarget::kList && ::lstat(resolved.c_str(), &info) == 0 && info.st_nlink > 1;
  const std::string temporaryPath = siblingPath(resolved, temporaryNameFor(baseName(resolved)));
  const FileNames temporary{
      siblingPath(names.dos, temporaryNameFor(dosBaseName(names.dos)), "\\/:"), temporaryPath};
  // Whatever holds the temporary's name (left by a killed run, or planted)
  // is removed, never written through.
  if (::unlink(temporaryPath.c_str()) != 0 && errno != ENOENT) {
    raiseErrno(temporary, "remove", errno);
  }
  PendingFd fd(openRetryingEintr(
      temporaryPath, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kCreateMode));
  if (fd.get() < 0) raiseErrno(temporary, "create", errno);
  try {
    copyPermissions(fd.get(), temporary, permissionsFrom);
  } catch (...) {
    ::unlink(temporaryPath.c_str());
    throw;
  }
  return std::make_unique<PosixReplacement>(fd.release(), temporary, names, resolved, refuse);
}

}  // namespace kelvato
