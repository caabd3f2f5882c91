#include "platform/posix/lock/board_lock.h"
#include "platform/posix/files/directory_walk.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/failure.h"
#include "test_support/as_user.h"
#include "test_support/fails_with.h"
#include "test_support/scratch_directory.h"

namespace kelvato {
namespace {

namespace fs = std::filesystem;
using support::kOrdinaryGroup;
using support::kOrdinaryUser;
using support::ScratchDirectory;

constexpr gid_t kBoardGroup = 4321;  // the board's group, of none of the runners here
constexpr uid_t kThirdUser = 1234;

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

std::vector<std::string> allOf(HostNotices& notices) {
  std::vector<std::string> all;
  for (std::string n = notices.next(); !n.empty(); n = notices.next()) all.push_back(n);
  return all;
}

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
  std::string lockFile() const { return scratch_ / "SF/.kelvato.lock"; }
  FileNames names() const { return FileNames{"C:\\SF\\SFFAREA.DAT", area(), ""}; }
  bool take(BoardLock& lock, int areaFd) {
    return lock.tryTake(areaFd, names(), placeOf(names(), LastLink::kFollow), &notices_);
  }
  std::vector<std::string> notices() { return allOf(notices_); }
  struct stat statusOf(const std::string& path) const {
    struct stat status {};
    EXPECT_EQ(::lstat(path.c_str(), &status), 0) << path;
    return status;
  }

  ScratchDirectory scratch_;
  HostNotices notices_;
};

TEST_F(BoardLockTest, OneHolderAtATimeAndReleasingGivesItUp) {
  std::optional<Fd> first(std::in_place, openArea());
  BoardLock held;
  EXPECT_TRUE(take(held, first->get()));
  EXPECT_TRUE(take(held, first->get())) << "taking it again keeps it";
  Fd second(openArea());
  BoardLock other;
  EXPECT_FALSE(take(other, second.get()));
  EXPECT_EQ(notices(), std::vector<std::string>{"the board's lock file " + lockFile() +
                                                " is held by another process, which the "
                                                "system does not name"});
  held.release();
  first.reset();
  EXPECT_TRUE(take(other, second.get())) << "released, its file closed, it is free";
  EXPECT_EQ(notices(), std::vector<std::string>());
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

// The first run makes the lock file, empty, with SFFAREA.DAT's owner and
// group, open to those who may write SFFAREA.DAT; later runs take the same
// file and change nothing of it.
TEST_F(BoardLockTest, TheLockFileHasTheAreaFilesOwnerGroupAndWriters) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root, to give SFFAREA.DAT to another user";
  const struct {
    mode_t area;
    mode_t lock;
  } cases[] = {{0644, 0600}, {0664, 0660}, {0640, 0600}, {0666, 0666}, {0444, 0600}};
  for (const auto& c : cases) {
    ::unlink(lockFile().c_str());
    ASSERT_EQ(::chown(area().c_str(), kOrdinaryUser, kBoardGroup), 0);
    ASSERT_EQ(::chmod(area().c_str(), c.area), 0);
    for (int run = 1; run <= 2; ++run) {
      Fd fd(openArea());
      BoardLock lock;
      ASSERT_TRUE(take(lock, fd.get())) << std::oct << c.area;
    }
    const struct stat made = statusOf(lockFile());
    EXPECT_TRUE(S_ISREG(made.st_mode));
    EXPECT_EQ(made.st_mode & 07777, c.lock) << std::oct << c.area;
    EXPECT_EQ(made.st_uid, kOrdinaryUser);
    EXPECT_EQ(made.st_gid, kBoardGroup);
    EXPECT_EQ(made.st_size, 0);
    EXPECT_EQ(notices(), std::vector<std::string>());
  }
}

enum class HeldBy { kLockFileFlock, kDirectoryFlock, kAreaFlock, kRecordLock };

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
    if (holder.by == HeldBy::kLockFileFlock) {
      const int fd = ::open(lockFile().c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
      EXPECT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0);
      return fd;
    }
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

// A reader's flock on SFFAREA.DAT or its directory is no lock of the
// board's: anyone who may read the board could take one.
TEST_P(BoardLockHolders, OnlyTheLockFileOrAWriteLockMakesTheBoardBusy) {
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
    ::testing::Values(
        Holder{"TheLockFilesFlock", HeldBy::kLockFileFlock, true},
        Holder{"DirectoryFlock", HeldBy::kDirectoryFlock, false},
        Holder{"AreaFileFlock", HeldBy::kAreaFlock, false},
        Holder{"WriteLockOnTheWholeFile", HeldBy::kRecordLock, true, F_WRLCK},
        Holder{"WriteLockOnOneRecord", HeldBy::kRecordLock, true, F_WRLCK, 256, 256},
        Holder{"WriteLockFarPastTheEnd", HeldBy::kRecordLock, true, F_WRLCK, off_t{1} << 40, 1},
        // DOSBox-X's lock of a DOS share mode, at byte 4 GiB: a
        // write lock denies others reading, a read lock writing.
        Holder{"ShareModeDenyingReading", HeldBy::kRecordLock, true, F_WRLCK, off_t{1} << 32, 1},
        Holder{"ShareModeDenyingWritingOnly", HeldBy::kRecordLock, false, F_RDLCK, off_t{1} << 32,
               1},
        Holder{"ReadLockOnTheWholeFile", HeldBy::kRecordLock, false, F_RDLCK},
        Holder{"ReadLockOnOneRecord", HeldBy::kRecordLock, false, F_RDLCK, 256, 256}),
    [](const ::testing::TestParamInfo<Holder>& holder) { return std::string(holder.param.name); });

/// An open file description lock of `type` on `fd` from `start` for `length`.
bool lockRange(int fd, short type, off_t start, off_t length) {
  struct flock record {};
  record.l_type = type;
  record.l_whence = SEEK_SET;
  record.l_start = start;
  record.l_len = length;
  return fcntl(fd, F_OFD_SETLK, &record) == 0;
}

// What a busy board is said to be held by: a lock on the content is the
// board editing its areas, even beside a share mode's lock; the share
// mode's lock alone is a program that keeps others from reading the file.
TEST_F(BoardLockTest, AShareModeThatDeniesReadingIsToldApartFromEditing) {
  const std::string area = "C:\\SF\\SFFAREA.DAT (" + this->area() + ")";
  const std::string unnamed = "by another process, which the system does not name";
  Fd board(openArea(O_RDWR));
  ASSERT_TRUE(lockRange(board.get(), F_WRLCK, off_t{1} << 32, 1));
  Fd run(openArea());
  BoardLock attempt;
  EXPECT_FALSE(take(attempt, run.get()));
  EXPECT_EQ(notices(),
            std::vector<std::string>{area + " is open " + unnamed +
                                     " in a DOS share mode that denies others reading it "
                                     "(DOSBox-X's lock at byte 4 GiB)"});
  for (const off_t start : {off_t{256}, (off_t{1} << 32) + 1}) {
    Fd editor(openArea(O_RDWR));
    ASSERT_TRUE(lockRange(editor.get(), F_WRLCK, start, 256));
    EXPECT_FALSE(take(attempt, run.get()));
    EXPECT_EQ(notices(), std::vector<std::string>{area + " is write-locked " + unnamed}) << start;
  }
  // A whole-file lock takes in the share mode's byte, and is editing.
  Fd whole(openArea(O_RDWR));
  ASSERT_TRUE(lockRange(board.get(), F_UNLCK, off_t{1} << 32, 1));
  ASSERT_TRUE(lockRange(whole.get(), F_WRLCK, 0, 0));
  EXPECT_FALSE(take(attempt, run.get()));
  EXPECT_EQ(notices(), std::vector<std::string>{area + " is write-locked " + unnamed});
}

// A lock file that is not the program's own is never used, nor changed:
// one line says why, and the board is locked as before, on SFFAREA.DAT and
// its directory (whose flock, held here, then makes the board busy).
TEST_F(BoardLockTest, ALockFileThatIsNotTheProgramsOwnIsNeverUsed) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root, to give files to other users";
  ASSERT_EQ(::chown(area().c_str(), kOrdinaryUser, kOrdinaryGroup), 0);
  const std::string third =
      "is owned by another user (uid 1234), neither SFFAREA.DAT's owner "
      "nor root";
  const struct {
    const char* what;
    void (*plant)(const std::string& lockFile, const std::string& directory);
    std::string problem;
  } cases[] = {
      {"a link to the area file",
       [](const std::string& lock, const std::string& dir) {
         ASSERT_EQ(::symlink((dir + "/SFFAREA.DAT").c_str(), lock.c_str()), 0);
       },
       "is a symbolic link"},
      {"a second link of another file",
       [](const std::string& lock, const std::string& dir) {
         ASSERT_EQ(::link((dir + "/SFFAREA.DAT").c_str(), lock.c_str()), 0);
       },
       "has other hard links"},
      {"a directory",
       [](const std::string& lock, const std::string&) {
         ASSERT_EQ(::mkdir(lock.c_str(), 0700), 0);
       },
       "is not a regular file"},
      {"another user's file",
       [](const std::string& lock, const std::string&) {
         const int fd = ::open(lock.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
         ASSERT_GE(fd, 0);
         ASSERT_EQ(::fchown(fd, kThirdUser, kThirdUser), 0);
         ::close(fd);
       },
       third},
  };
  for (const auto& c : cases) {
    fs::remove(lockFile());
    c.plant(lockFile(), directory());
    const struct stat planted = statusOf(lockFile());
    const std::string told = "the board's lock file " + lockFile() + " " + c.problem +
                             "; SFFAREA.DAT and its directory are locked instead, which any "
                             "reader can hold";
    {
      Fd fd(openArea());
      BoardLock lock;
      EXPECT_TRUE(take(lock, fd.get())) << c.what;
      EXPECT_EQ(notices(), std::vector<std::string>{told}) << c.what;
    }
    Fd directoryHolder(::open(directory().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    ASSERT_EQ(flock(directoryHolder.get(), LOCK_EX | LOCK_NB), 0);
    Fd fd(openArea());
    BoardLock lock;
    EXPECT_FALSE(take(lock, fd.get())) << c.what;
    EXPECT_EQ(notices(), (std::vector<std::string>{
                             told, "the directory " + directory() +
                                       " is locked by another process, which the system does "
                                       "not name"}))
        << c.what;
    const struct stat after = statusOf(lockFile());
    EXPECT_EQ(after.st_ino, planted.st_ino) << c.what;
    EXPECT_EQ(after.st_mode, planted.st_mode) << c.what;
    EXPECT_EQ(after.st_uid, planted.st_uid) << c.what;
    EXPECT_EQ(after.st_size, planted.st_size) << c.what;
  }
}

// Where no lock file can be had, an ordinary user's run says why and locks
// the board as before: in a board directory it may not write, and on a
// board of another user's, whose lock file only root or that user makes.
TEST_F(BoardLockTest, WithoutALockFileTheBoardIsLockedAsBefore) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root, to switch to an ordinary user";
  ASSERT_EQ(::chmod(scratch_.path().c_str(), 0755), 0);
  const struct {
    const char* what;
    uid_t areaOwner;
    mode_t directoryMode;
    std::string problem;
  } cases[] = {
      {"a read-only board directory", kOrdinaryUser, 0555, "cannot be made: Permission denied"},
      {"another user's board", kThirdUser, 0777,
       "is not there, and only root or SFFAREA.DAT's owner makes it"},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(::chown(area().c_str(), c.areaOwner, c.areaOwner), 0);
    ASSERT_EQ(::chown(directory().c_str(), c.areaOwner, c.areaOwner), 0);
    ASSERT_EQ(::chmod(directory().c_str(), c.directoryMode), 0);
    const std::string told = "the board's lock file " + lockFile() + " " + c.problem +
                             "; SFFAREA.DAT and its directory are locked instead, which any "
                             "reader can hold";
    const int status = support::runAs(kOrdinaryUser, kOrdinaryGroup, [&] {
      Fd held(openArea());
      BoardLock lock;
      if (!take(lock, held.get()) || notices() != std::vector<std::string>{told}) return 1;
      Fd second(openArea());
      BoardLock other;
      return take(other, second.get()) ? 2 : 0;  // the directory's flock is taken
    });
    EXPECT_EQ(status, 0) << c.what;
    EXPECT_FALSE(fs::exists(lockFile())) << c.what;
  }
}

TEST_F(BoardLockTest, ADirectoryThatCannotBeOpenedIsAFailure) {
  Fd run(openArea());
  BoardLock lock;
  const std::string missing = scratch_ / "missing/SFFAREA.DAT";
  EXPECT_TRUE(failsWith(
      FailureKind::kIo,
      "C:\\SF\\SFFAREA.DAT (" + missing + "): open directory: No such file or directory", [&] {
        lock.tryTake(run.get(), FileNames{"C:\\SF\\SFFAREA.DAT", missing, ""},
                     placeOf({"", missing, ""}, LastLink::kFollow), nullptr);
      }));
}

}  // namespace
}  // namespace kelvato
