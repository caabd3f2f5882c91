#include "platform/posix/board_lock.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdio>
#include <optional>
#include <string>

#include "base/failure.h"
#include "test_support/fails_with.h"
#include "test_support/scratch_directory.h"

namespace kelvato {
namespace {

using support::ScratchDirectory;

/// A descriptor closed when the test is done with it.
class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) { EXPECT_GE(fd_, 0) << "open failed"; }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }

 private:
  int fd_;
};

// Every holder here is this process, on an open file of its own: flock
// conflicts between open files, and an open file description lock between
// them too, so each stands for another program without forking one.
// (A classic record lock of this very process would never be reported.)
class BoardLockTest : public ::testing::Test {
 protected:
  BoardLockTest() { scratch_.writeFile("SF/SFFAREA.DAT", std::string(3 * 256, 'r')); }

  int openArea(int flags = O_RDONLY) { return ::open(area().c_str(), flags | O_CLOEXEC); }
  std::string area() const { return scratch_ / "SF/SFFAREA.DAT"; }
  std::string directory() const { return scratch_ / "SF"; }
  bool take(BoardLock& lock, int areaFd) {
    return lock.tryTake(areaFd, FileNames{"C:\\SF\\SFFAREA.DAT", area(), ""});
  }

  ScratchDirectory scratch_;
};

TEST_F(BoardLockTest, OneHolderAtATimeAndReleasingGivesItUp) {
  std::optional<Fd> first(std::in_place, openArea());
  BoardLock held;
  EXPECT_TRUE(take(held, first->get()));
  EXPECT_TRUE(take(held, first->get())) << "taking it again keeps it";
  Fd second(openArea());
  BoardLock other;
  EXPECT_FALSE(take(other, second.get()));
  held.release();
  first.reset();
  EXPECT_TRUE(take(other, second.get())) << "released, its file closed, it is free";
}

TEST_F(BoardLockTest, ARenamedAreaFileStillFindsTheBoardTaken) {
  Fd first(openArea());
  BoardLock held;
  ASSERT_TRUE(take(held, first.get()));
  scratch_.writeFile("SF/SFFAREA.NEW", "saved by an editor");
  ASSERT_EQ(std::rename((scratch_ / "SF/SFFAREA.NEW").c_str(), area().c_str()), 0);
  Fd replaced(openArea());
  BoardLock second;
  EXPECT_FALSE(take(second, replaced.get()));
  held.release();
  EXPECT_TRUE(take(second, replaced.get()));
}

enum class HeldBy { kDirectoryFlock, kAreaFlock, kRecordLock };

struct Holder {
  const char* name;
  HeldBy by;
  bool busy;
  short lockType = F_UNLCK;  // of a record lock
  off_t start = 0;
  off_t length = 0;  // 0: to the end and beyond
};

class BoardLockHolders : public BoardLockTest, public ::testing::WithParamInterface<Holder> {
 protected:
  /// The holder's open file, its lock taken.
  int hold(const Holder& holder) {
    if (holder.by == HeldBy::kDirectoryFlock) {
      const int fd = ::open(directory().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      EXPECT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0);
      return fd;
    }
    if (holder.by == HeldBy::kAreaFlock) {
      const int fd = openArea();
      EXPECT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0);
      return fd;
    }
    const int fd = openArea(holder.lockType == F_WRLCK ? O_RDWR : O_RDONLY);
    struct flock record {};
    record.l_type = holder.lockType;
    record.l_whence = SEEK_SET;
    record.l_start = holder.start;
    record.l_len = holder.length;
    EXPECT_EQ(fcntl(fd, F_OFD_SETLK, &record), 0);
    return fd;
  }
};

TEST_P(BoardLockHolders, AnyOtherHolderButAReaderMakesTheBoardBusy) {
  const Holder& holder = GetParam();
  std::optional<Fd> held(std::in_place, hold(holder));
  Fd run(openArea());
  BoardLock attempt;
  EXPECT_EQ(take(attempt, run.get()), !holder.busy);
  if (!holder.busy) return;
  // A refused attempt keeps nothing of what it took on its way, though its
  // file stays open.
  held.reset();
  Fd next(openArea());
  BoardLock after;
  EXPECT_TRUE(take(after, next.get()));
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, BoardLockHolders,
    ::testing::Values(Holder{"DirectoryFlock", HeldBy::kDirectoryFlock, true},
                      Holder{"AreaFileFlock", HeldBy::kAreaFlock, true},
                      Holder{"WriteLockOnTheWholeFile", HeldBy::kRecordLock, true, F_WRLCK},
                      Holder{"WriteLockOnOneRecord", HeldBy::kRecordLock, true, F_WRLCK, 256, 256},
                      Holder{"WriteLockFarPastTheEnd", HeldBy::kRecordLock, true, F_WRLCK,
                             off_t{1} << 40, 1},
                      Holder{"ReadLockOnTheWholeFile", HeldBy::kRecordLock, false, F_RDLCK},
                      Holder{"ReadLockOnOneRecord", HeldBy::kRecordLock, false, F_RDLCK, 256, 256}),
    [](const ::testing::TestParamInfo<Holder>& holder) { return std::string(holder.param.name); });

TEST_F(BoardLockTest, ADirectoryThatCannotBeOpenedIsAFailure) {
  Fd run(openArea());
  BoardLock lock;
  const std::string missing = scratch_ / "missing/SFFAREA.DAT";
  EXPECT_TRUE(failsWith(
      FailureKind::kIo,
      "C:\\SF\\SFFAREA.DAT (" + missing + "): open directory: No such file or directory", [&] {
        lock.tryTake(run.get(), FileNames{"C:\\SF\\SFFAREA.DAT", missing, ""});
      }));
}

}  // namespace
}  // namespace kelvato
