#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <utility>

#include "host/host_file.h"
#include "platform/posix/files/descriptor_io.h"
#include "platform/posix/files/durability.h"
#include "platform/posix/files/file_names.h"
#include "platform/posix/lock/board_lock.h"

namespace kelvato {

/// The stamp of a file from its status.
inline FileStamp stampOf(const struct stat& info) {
  constexpr std::int64_t kNanos = 1'000'000'000;
  return {static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino),
          static_cast<std::uint64_t>(info.st_size),
          static_cast<std::int64_t>(info.st_mtim.tv_sec) * kNanos + info.st_mtim.tv_nsec,
          static_cast<std::int64_t>(info.st_ctim.tv_sec) * kNanos + info.st_ctim.tv_nsec};
}

/// Owns a descriptor while it is being checked, so every failure closes it.
class PendingFd {
 public:
  explicit PendingFd(int fd) : fd_(fd) {}
  PendingFd(const PendingFd&) = delete;
  PendingFd& operator=(const PendingFd&) = delete;
  PendingFd(PendingFd&& other) noexcept : fd_(other.release()) {}
  ~PendingFd() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  int release() { return std::exchange(fd_, -1); }
  void reset() {
    if (fd_ >= 0) ::close(std::exchange(fd_, -1));
  }

 private:
  int fd_;
};

/// An open file on a descriptor; `Base` is HostFile or ReplacementFile.
template <class Base>
class PosixFileOf : public Base {
 public:
  /// `notices` (when given) hears what taking the board's lock through the
  /// file could not do as asked, and who holds it when it is taken.
  /// `place` is where the file is (nothing for one without a name).
  PosixFileOf(int fd, FileNames names, Place place, bool created, HostNotices* notices = nullptr)
      : fd_(fd),
        names_(std::move(names)),
        place_(std::move(place)),
        created_(created),
        lockNotices_(notices) {}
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
    if (created_) syncDirectoryOf(names_, place_);
  }

  void close() override {
    if (fd_ < 0) return;
    board_.release();
    // On Linux the descriptor is gone even when close reports EINTR.
    if (::close(std::exchange(fd_, -1)) != 0 && errno != EINTR) raiseErrno(names_, "close", errno);
  }

  FileStamp stamp() override {
    // A status just taken (as the file was opened, or as its end was told)
    // stands for the next stamp asked for when nothing was done with the
    // file since: nothing of this run's came between, and a stamp taken
    // earlier only ever sees a change later that a later one would not.
    if (heldStamp_) return *std::exchange(heldStamp_, std::nullopt);
    struct stat info {};
    if (fstat(openFd(), &info) != 0) raiseErrno(names_, "stat", errno);
    return stampOf(info);
  }

  /// `stamp`, of a status just taken, stands for the next stamp asked for
  /// (see stamp()); any other use of the file drops it.
  void holdStamp(const FileStamp& stamp) { heldStamp_ = stamp; }

  bool tryLock(bool mayMakeLockFile) override {
    return board_.tryTake(openFd(), names_, place_, lockNotices_, mayMakeLockFile);
  }

 protected:
  int openFd() {
    heldStamp_.reset();
    if (fd_ < 0) raiseErrno(names_, "use", EBADF);
    return fd_;
  }

  int fd_;
  FileNames names_;
  Place place_;
  std::optional<FileStamp> heldStamp_;
  bool created_;
  HostNotices* lockNotices_;
  BoardLock board_;  // held from tryLock until the file is closed
};

}  // namespace kelvato
