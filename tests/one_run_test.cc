// The README's "One run at a time" with real processes, as root over a board
// of an ordinary user's: a run that has the board keeps a second run out,
// root's or the owner's, even after SFFAREA.DAT was replaced by rename, and
// so does another program that holds the board's lock file or a write lock
// on SFFAREA.DAT, and the second run says which process holds it; a
// bystander who may only read the board, whatever it locks, never keeps a
// run out.
#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <new>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "board_files.h"
#include "program_run.h"
#include "scratch_board.h"
#include "test_support/as_user.h"
#include "test_support/board_text.h"

namespace kelvato::e2e {
namespace {

namespace fs = std::filesystem;

const std::string kProgram = KELVATO2_PATH;
constexpr int kExitBusy = 4;
constexpr std::string_view kBusy = "another run is working on this board";

StartOptions runOver(const ScratchBoard& board) {
  StartOptions how;
  how.environment = {{"SFPATH", "C:\\SF"}, {"KELVATO_DRIVE_C", board.path()}};
  how.directory = board.path();
  return how;
}

void expectBusyAndNothingTouched(StartedProgram& run, const ScratchBoard& board,
                                 const Files& before) {
  EXPECT_EQ(run.wait(), kExitBusy) << run.errors();
  EXPECT_NE(run.output().find(kBusy), std::string::npos) << run.output();
  EXPECT_NE(run.errors().find(kBusy), std::string::npos) << run.errors();
  EXPECT_EQ(firstChange(before, snapshot(board.root())), "");
}

// --- A board of an ordinary user's ------------------------------------------

// The board belongs to an ordinary user; root's nightly job runs over it,
// and a bystander, another user, may only read it.
constexpr uid_t kOwner = 65534;  // nobody
constexpr gid_t kOwnersGroup = 65534;
constexpr uid_t kBystander = 1234;
constexpr gid_t kBoardGroup = 4321;  // of none of them

/// Gives every file and directory of `board` to the owner; its root stays
/// root's, open to all.
void giveToOwner(const ScratchBoard& board) {
  fs::permissions(board.root(), fs::perms::owner_all | fs::perms::group_read |
                                    fs::perms::group_exec | fs::perms::others_read |
                                    fs::perms::others_exec);
  for (const auto& entry : fs::recursive_directory_iterator(board.root())) {
    if (lchown(entry.path().c_str(), kOwner, kOwnersGroup) != 0) {
      throw std::runtime_error("cannot give " + entry.path().string() + " to the owner");
    }
  }
}

fs::path lockFileOf(const ScratchBoard& board) { return board.root() / "SF/.kelvato.lock"; }

std::string busyLine(const std::string& holder) {
  return "kelvato2: " + holder + "\nkelvato2: " + std::string(kBusy) + "; nothing was touched\n";
}

// --- A first run held while it has the board --------------------------------

/// Whether process `pid` holds an flock on the file of inode `inode`.
bool holdsFlock(pid_t pid, ino_t inode) {
  std::ifstream locks("/proc/locks");
  const std::string owner = " " + std::to_string(pid) + " ";
  const std::string file = ":" + std::to_string(inode) + " ";
  for (std::string line; std::getline(locks, line);) {
    // Lines with "->" are waiters, not holders.
    if (line.find("FLOCK") != std::string::npos && line.find("->") == std::string::npos &&
        line.find(owner) != std::string::npos && line.find(file) != std::string::npos) {
      return true;
    }
  }
  return false;
}

bool stopped(pid_t pid) {
  const std::string stat = slurp("/proc/" + std::to_string(pid) + "/stat");
  const std::size_t close = stat.rfind(')');
  return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] == 'T';
}

/// Stops `run` with SIGSTOP; returns once it is stopped, or has ended.
void stopRun(StartedProgram& run) {
  run.signal(SIGSTOP);
  while (run.running() && !stopped(run.pid())) std::this_thread::yield();
}

/// The inode of the file at `path`; 0 while there is none.
ino_t inodeOf(const fs::path& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 ? info.st_ino : 0;
}

/// Whether `run` holds the board: the flock of its lock file.
bool holdsBoard(StartedProgram& run, const ScratchBoard& board) {
  const ino_t inode = inodeOf(lockFileOf(board));
  return inode != 0 && holdsFlock(run.pid(), inode);
}

/// Starts a first run over `board` in `run` and stops it while it holds the
/// board; false when no try caught it there.
bool startHeldRun(const ScratchBoard& board, std::optional<StartedProgram>& run) {
  // The lock is held for the whole of the areas' work; watching for it and
  // stopping the run at once nearly always lands inside, so a few tries do.
  for (int attempt = 0; attempt < 5; ++attempt) {
    run.emplace(kProgram, runOver(board));
    while (run->running() && !holdsBoard(*run, board)) std::this_thread::yield();
    stopRun(*run);
    if (run->running() && holdsBoard(*run, board)) return true;
    run.reset();
  }
  return false;
}

// Root's run over the owner's board holds the board's lock file, which it
// made the owner's, private to the owner as SFFAREA.DAT's writers are. A
// second run, root's or the owner's, is kept out, and says which process
// holds the board, even after an editor replaced SFFAREA.DAT by rename.
TEST(OneRunAtATime, TheBoardsLockFileKeepsRootsAndTheOwnersSecondRunOut) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root, to give the board to an ordinary user";
  ScratchBoard board;
  const std::string command = std::string(DEMO_BOARD_PATH) + " " + board.path() +
                              " --areas 2 --entries 100000 --seed 17 >/dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0);
  giveToOwner(board);
  std::optional<StartedProgram> first;
  ASSERT_TRUE(startHeldRun(board, first)) << "no first run was caught holding the board";
  struct stat lock {};
  ASSERT_EQ(::lstat(lockFileOf(board).c_str(), &lock), 0);
  EXPECT_TRUE(S_ISREG(lock.st_mode));
  EXPECT_EQ(lock.st_mode & 07777, 0600u);
  EXPECT_EQ(lock.st_uid, kOwner);
  EXPECT_EQ(lock.st_gid, kOwnersGroup);
  EXPECT_EQ(lock.st_size, 0);
  // The owner's editor saves the area file: a new file renamed over it.
  const fs::path area = board.root() / "SF/SFFAREA.DAT";
  const fs::path saved = board.root() / "SF/SFFAREA.NEW";
  std::ofstream(saved, std::ios::binary) << slurp(area);
  ASSERT_EQ(::chown(saved.c_str(), kOwner, kOwnersGroup), 0);
  fs::rename(saved, area);
  const Files before = snapshot(board.root());
  const std::string held = busyLine("the board's lock file " + lockFileOf(board).string() +
                                    " is held by process " + std::to_string(first->pid()));
  for (const long runner : {0L, static_cast<long>(kOwner)}) {
    StartOptions how = runOver(board);
    how.userId = runner;
    how.groupId = runner;
    StartedProgram second(kProgram, how);
    expectBusyAndNothingTouched(second, board, before);
    EXPECT_EQ(second.errors(), held) << "run by " << runner;
  }
  first->signal(SIGCONT);
  EXPECT_EQ(first->wait(), 0) << first->errors();
  EXPECT_EQ(inodeOf(lockFileOf(board)), lock.st_ino) << "the lock file stays";
}

// --- A board under dosemu2 -------------------------------------------------

/// What dosemu2 does to a file a DOS program has open: an exclusive flock
/// around each read. Another process reads SFFAREA.DAT so, in a loop, never
/// waiting for the flock: a read whose flock another holds counts as
/// stalled. Stops, and its counts are final, when this goes away.
class DosemuReader {
 public:
  explicit DosemuReader(const fs::path& area) {
    void* shared =
        mmap(nullptr, sizeof(Counts), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (shared == MAP_FAILED) throw std::runtime_error("mmap failed");
    counts_ = new (shared) Counts();
    pid_ = fork();
    if (pid_ < 0) throw std::runtime_error("fork failed");
    if (pid_ == 0) {
      const int fd = ::open(area.c_str(), O_RDWR);
      char record[256];
      while (fd >= 0 && !counts_->stop.load()) {
        if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
          ++counts_->stalled;
          continue;
        }
        if (::pread(fd, record, sizeof record, 0) > 0) ++counts_->reads;
        ::fsync(fd);
        flock(fd, LOCK_UN);
      }
      _exit(fd >= 0 ? 0 : 1);
    }
  }
  DosemuReader(const DosemuReader&) = delete;
  DosemuReader& operator=(const DosemuReader&) = delete;
  ~DosemuReader() {
    stop();
    munmap(counts_, sizeof(Counts));
  }

  /// Returns once it has read `more` times more than it had, or a read stalled.
  void readsOn(long more) const {
    const long until = counts_->reads.load() + more;
    while (counts_->reads.load() < until && counts_->stalled.load() == 0) {
      std::this_thread::yield();
    }
  }
  long stalled() const { return counts_->stalled.load(); }
  long reads() const { return counts_->reads.load(); }
  void stop() {
    if (pid_ <= 0) return;
    counts_->stop = true;
    while (waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
  }

 private:
  struct Counts {
    std::atomic<long> reads{0};
    std::atomic<long> stalled{0};
    std::atomic<bool> stop{false};
  };
  Counts* counts_ = nullptr;
  pid_t pid_ = -1;
};

// The board's lock is on a file of the program's own, so dosemu2's flock
// around each read of SFFAREA.DAT meets no lock of a run: runs one after
// the other while it reads are never refused, and while a run holds the
// board (stopped there) its reads go on without one stall.
TEST(ADosemuBoard, ItsReadsNeitherStallARunNorAreStalledByOne) {
  ScratchBoard board;
  const std::string command = std::string(DEMO_BOARD_PATH) + " " + board.path() +
                              " --areas 2 --entries 100000 --seed 5 >/dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0);
  DosemuReader dosemu(board.root() / "SF/SFFAREA.DAT");
  dosemu.readsOn(1);
  for (int run = 0; run < 3; ++run) {
    StartedProgram kelvato(kProgram, runOver(board));
    EXPECT_EQ(kelvato.wait(), 0) << kelvato.errors();
    EXPECT_EQ(kelvato.errors(), "");
  }
  std::optional<StartedProgram> held;
  ASSERT_TRUE(startHeldRun(board, held)) << "no run was caught holding the board";
  dosemu.readsOn(100);
  held->signal(SIGCONT);
  EXPECT_EQ(held->wait(), 0) << held->errors();
  dosemu.stop();
  EXPECT_EQ(dosemu.stalled(), 0) << "of " << dosemu.reads() << " reads";
}

// --- Another program holding a lock ------------------------------------------

enum class Hold {
  kLockFileFlock,       // flock on the board's lock file
  kDirectoryFlock,      // flock on the SFPATH directory
  kAreaFlock,           // flock on SFFAREA.DAT
  kRecordLock,          // a classic fcntl record lock on SFFAREA.DAT
  kOpenFileRecordLock,  // an open file description record lock on it
  kOpenForWriting       // SFFAREA.DAT merely open for writing, no lock
};

struct LockRequest {
  Hold hold;
  uid_t as;              // the user who takes it
  short type = F_UNLCK;  // of a record lock; F_RDLCK for a shared flock
  off_t start = 0;
  off_t length = 0;  // 0: to the end and beyond
};

/// Takes the lock in this process; false when it cannot.
bool takeLock(const std::string& directory, const std::string& area, const LockRequest& request) {
  const int flockType = request.type == F_RDLCK ? LOCK_SH : LOCK_EX;
  if (request.hold == Hold::kDirectoryFlock) {
    const int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY);
    return fd >= 0 && flock(fd, flockType | LOCK_NB) == 0;
  }
  if (request.hold == Hold::kLockFileFlock) {
    // The board's owner makes it as a run would, before any run has.
    const int fd = ::open((directory + "/.kelvato.lock").c_str(), O_RDONLY | O_CREAT, 0600);
    return fd >= 0 && flock(fd, flockType | LOCK_NB) == 0;
  }
  const bool writing = request.type == F_WRLCK || request.hold == Hold::kOpenForWriting;
  const int fd = ::open(area.c_str(), writing ? O_RDWR : O_RDONLY);
  if (fd < 0) return false;
  if (request.hold == Hold::kOpenForWriting) return true;
  if (request.hold == Hold::kAreaFlock) return flock(fd, flockType | LOCK_NB) == 0;
  struct flock record {};
  record.l_type = request.type;
  record.l_whence = SEEK_SET;
  record.l_start = request.start;
  record.l_len = request.length;
  return fcntl(fd, request.hold == Hold::kRecordLock ? F_SETLK : F_OFD_SETLK, &record) == 0;
}

/// Another process, of the request's user, that holds a lock on the board
/// until this goes away: it takes the lock, says so through one pipe and
/// waits for the other to close.
class LockHolder {
 public:
  LockHolder(const ScratchBoard& board, const LockRequest& request) {
    const std::string directory = board / "SF";
    const std::string area = board / "SF/SFFAREA.DAT";
    int ready[2];
    int release[2];
    if (pipe2(ready, O_CLOEXEC) != 0 || pipe2(release, O_CLOEXEC) != 0) {
      throw std::runtime_error("pipe failed");
    }
    pid_ = fork();
    if (pid_ < 0) throw std::runtime_error("fork failed");
    if (pid_ == 0) {
      const bool switched =
          setgroups(0, nullptr) == 0 && setgid(request.as) == 0 && setuid(request.as) == 0;
      const char answer = switched && takeLock(directory, area, request) ? 'y' : 'n';
      if (::write(ready[1], &answer, 1) != 1) _exit(1);
      ::close(release[1]);
      char ignored;
      while (::read(release[0], &ignored, 1) < 0 && errno == EINTR) {
      }
      _exit(0);
    }
    ::close(ready[1]);
    ::close(release[0]);
    release_ = release[1];
    char answer = 'n';
    holding_ = ::read(ready[0], &answer, 1) == 1 && answer == 'y';
    ::close(ready[0]);
  }
  LockHolder(const LockHolder&) = delete;
  LockHolder& operator=(const LockHolder&) = delete;
  ~LockHolder() {
    ::close(release_);
    while (waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
    }
  }

  bool holding() const { return holding_; }
  pid_t pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
  int release_ = -1;
  bool holding_ = false;
};

enum class Named { kNotBusy, kLockFile, kWriteLock, kUnnamedWriteLock, kShareMode };

struct HolderCase {
  const char* name;
  LockRequest request;
  Named busy;  // what the busy run says holds the board
};

void PrintTo(const HolderCase& holder, std::ostream* out) { *out << holder.name; }

class AnotherProgram : public ::testing::TestWithParam<HolderCase> {};

// Root's run over the owner's board. The bystander may read SFFAREA.DAT and
// its directory, and so lock them, and keeps no run out: only the lock file,
// which only SFFAREA.DAT's writers may open, or an fcntl write lock on
// SFFAREA.DAT, which needs it open for writing, make the board busy; the
// busy run names the holder where the system tells.
TEST_P(AnotherProgram, OnlyWhatTheBoardsWritersMayHoldMakesTheBoardBusy) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root, to give the board to an ordinary user";
  const std::string list = support::crlfLines(
      {"banner", support::entryLine("A.ZIP", "1,000"), support::entryLine("B.ZIP", "2,000")});
  ScratchBoard board;
  board.write("SF/SFFAREA.DAT", support::areaRecord("Files", "C:\\FILES\\"));
  board.write("FILES/SFFILES.BBS", list);
  giveToOwner(board);
  LockHolder holder(board, GetParam().request);
  ASSERT_TRUE(holder.holding());
  const Files before = snapshot(board.root());
  StartedProgram run(kProgram, runOver(board));
  const std::string byHolder = "by process " + std::to_string(holder.pid());
  const std::string area =
      "C:\\SF\\SFFAREA.DAT (" + (board.root() / "SF/SFFAREA.DAT").string() + ")";
  switch (GetParam().busy) {
    case Named::kNotBusy:
      EXPECT_EQ(run.wait(), 0) << run.errors();
      EXPECT_EQ(run.errors(), "");
      EXPECT_EQ(board.read("FILES/SFFILES.BAK"), list);
      return;
    case Named::kLockFile:
      expectBusyAndNothingTouched(run, board, before);
      EXPECT_EQ(run.errors(), busyLine("the board's lock file " + lockFileOf(board).string() +
                                       " is held " + byHolder));
      return;
    case Named::kWriteLock:
      expectBusyAndNothingTouched(run, board, before);
      EXPECT_EQ(run.errors(), busyLine(area + " is write-locked " + byHolder));
      return;
    case Named::kUnnamedWriteLock:
      expectBusyAndNothingTouched(run, board, before);
      EXPECT_EQ(run.errors(),
                busyLine(area + " is write-locked by another process, which the system does "
                                "not name"));
      return;
    case Named::kShareMode:
      expectBusyAndNothingTouched(run, board, before);
      EXPECT_EQ(run.errors(), busyLine(area + " is open " + byHolder +
                                       " in a DOS share mode that denies others reading it "
                                       "(DOSBox-X's lock at byte 4 GiB)"));
      return;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Locks, AnotherProgram,
    ::testing::Values(
        HolderCase{"ABystandersFlockOnTheBoardDirectory",
                   {Hold::kDirectoryFlock, kBystander},
                   Named::kNotBusy},
        HolderCase{"ABystandersSharedFlockOnTheAreaFile",
                   {Hold::kAreaFlock, kBystander, F_RDLCK},
                   Named::kNotBusy},
        HolderCase{
            "ABystandersFlockOnTheAreaFile", {Hold::kAreaFlock, kBystander}, Named::kNotBusy},
        HolderCase{
            "ABystandersReadLockOnly", {Hold::kRecordLock, kBystander, F_RDLCK}, Named::kNotBusy},
        HolderCase{"ABystandersOpenFileReadLockOnly",
                   {Hold::kOpenFileRecordLock, kBystander, F_RDLCK},
                   Named::kNotBusy},
        HolderCase{"TheOwnersFlockOnTheLockFile", {Hold::kLockFileFlock, kOwner}, Named::kLockFile},
        HolderCase{
            "WriteLockOnTheAreaFile", {Hold::kRecordLock, kOwner, F_WRLCK}, Named::kWriteLock},
        HolderCase{"WriteLockOnOneRecord",
                   {Hold::kRecordLock, kOwner, F_WRLCK, 256, 256},
                   Named::kWriteLock},
        HolderCase{"OpenFileWriteLock",
                   {Hold::kOpenFileRecordLock, kOwner, F_WRLCK},
                   Named::kUnnamedWriteLock},
        // DOSBox-X (share=true) locks byte 4 GiB for a DOS program's share
        // mode: a write lock where it denies others reading, a read lock
        // where it denies them writing only; the run only reads.
        HolderCase{"ADosboxXShareModeDenyingReading",
                   {Hold::kRecordLock, kOwner, F_WRLCK, off_t{1} << 32, 1},
                   Named::kShareMode},
        HolderCase{"ADosboxXShareModeDenyingWritingOnly",
                   {Hold::kRecordLock, kOwner, F_RDLCK, off_t{1} << 32, 1},
                   Named::kNotBusy},
        HolderCase{"ADosboxXRecordLockOfAReader",
                   {Hold::kRecordLock, kOwner, F_RDLCK, 256, 256},
                   Named::kNotBusy},
        HolderCase{"TheBoardMerelyHoldingItOpenForWriting",
                   {Hold::kOpenForWriting, kOwner},
                   Named::kNotBusy}),
    [](const ::testing::TestParamInfo<HolderCase>& holder) {
      return std::string(holder.param.name);
    });

// Those who may write SFFAREA.DAT may open the lock file a run makes, and
// nobody else: the bystander cannot, the board's group can where it may
// write SFFAREA.DAT.
TEST(TheBoardsLockFile, OpensOnlyForThoseWhoMayWriteTheAreaFile) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root, to give the board to an ordinary user";
  const struct {
    mode_t area;
    mode_t lock;
    gid_t group;
  } cases[] = {{0644, 0600, kOwnersGroup}, {0664, 0660, kBoardGroup}};
  for (const auto& c : cases) {
    ScratchBoard board;
    board.write("SF/SFFAREA.DAT", support::areaRecord("Files", "C:\\FILES\\"));
    board.write("FILES/SFFILES.BBS", support::crlfLines({"banner"}));
    giveToOwner(board);
    ASSERT_EQ(::chown((board.root() / "SF/SFFAREA.DAT").c_str(), kOwner, c.group), 0);
    ASSERT_EQ(::chmod((board.root() / "SF/SFFAREA.DAT").c_str(), c.area), 0);
    StartOptions how = runOver(board);
    // A board its group may write is no one user's: root's run is told to
    // keep root's rights, and so gives the lock file the area file's group.
    if (c.group == kBoardGroup) how.environment["KELVATO_RUN_AS"] = "root";
    StartedProgram run(kProgram, how);
    ASSERT_EQ(run.wait(), 0) << run.errors();
    struct stat lock {};
    ASSERT_EQ(::lstat(lockFileOf(board).c_str(), &lock), 0);
    EXPECT_EQ(lock.st_mode & 07777, c.lock) << std::oct << c.area;
    EXPECT_EQ(lock.st_uid, kOwner);
    EXPECT_EQ(lock.st_gid, c.group);
    const auto opens = [&](uid_t user, gid_t group) {
      return support::runAs(user, group, [&] {
        const int fd = ::open(lockFileOf(board).c_str(), O_RDONLY);
        if (fd < 0) return errno == EACCES ? 1 : 2;
        ::close(fd);
        return 0;
      });
    };
    EXPECT_EQ(opens(kBystander, kBystander), 1) << "the bystander opened it";
    EXPECT_EQ(opens(kBystander, kBoardGroup), c.lock == 0660 ? 0 : 1) << "one of the group";
  }
}

// Where the board's directory is read-only to the run, no lock file can be
// made: one line says so, and the board is locked as it was before there
// was one, on SFFAREA.DAT and its directory, so that a reader's lock on
// them, whose holder is named, keeps the run out again.
TEST(TheBoardsLockFile, WhereNoneCanBeMadeTheBoardIsLockedAsBefore) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root, to give the board to an ordinary user";
  const std::string list = support::crlfLines({"banner", support::entryLine("A.ZIP", "1,000")});
  ScratchBoard board;
  board.write("SF/SFFAREA.DAT", support::areaRecord("Files", "C:\\FILES\\"));
  board.write("FILES/SFFILES.BBS", list);
  giveToOwner(board);
  ASSERT_EQ(::chmod((board.root() / "SF").c_str(), 0555), 0);
  StartOptions asOwner = runOver(board);
  asOwner.userId = kOwner;
  asOwner.groupId = kOwnersGroup;
  const std::string told = "kelvato2: the board's lock file " + lockFileOf(board).string() +
                           " cannot be made: Permission denied; SFFAREA.DAT and its directory "
                           "are locked instead, which any reader can hold\n";
  StartedProgram run(kProgram, asOwner);
  EXPECT_EQ(run.wait(), 0) << run.errors();
  EXPECT_EQ(run.errors(), told);
  EXPECT_EQ(board.read("FILES/SFFILES.BAK"), list);
  EXPECT_FALSE(fs::exists(lockFileOf(board)));
  LockHolder reader(board, {Hold::kAreaFlock, kBystander, F_RDLCK});
  ASSERT_TRUE(reader.holding());
  const Files before = snapshot(board.root());
  StartedProgram kept(kProgram, asOwner);
  expectBusyAndNothingTouched(kept, board, before);
  EXPECT_EQ(kept.errors(),
            told + busyLine("C:\\SF\\SFFAREA.DAT (" + (board.root() / "SF/SFFAREA.DAT").string() +
                            ") is locked by process " + std::to_string(reader.pid())));
}

}  // namespace
}  // namespace kelvato::e2e
