// The README's "One run at a time" with real processes: a run that has the
// board keeps a second run out even after SFFAREA.DAT was replaced by
// rename, and so does another program that holds the board's directory or
// a write lock on SFFAREA.DAT; one that only reads under a read lock never
// keeps a run out.
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "board_files.h"
#include "scratch_board.h"
#include "started_program.h"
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

ino_t inodeOf(const fs::path& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) throw std::runtime_error("no " + path.string());
  return info.st_ino;
}

/// Starts a first run over `board` in `run` and stops it while it holds the
/// board; false when no try caught it there.
bool startHeldRun(const ScratchBoard& board, std::optional<StartedProgram>& run) {
  const fs::path area = board.root() / "SF/SFFAREA.DAT";
  // The lock is held for the whole of the areas' work; watching for it and
  // stopping the run at once nearly always lands inside, so a few tries do.
  for (int attempt = 0; attempt < 5; ++attempt) {
    run.emplace(kProgram, runOver(board));
    const ino_t inode = inodeOf(area);
    while (run->running() && !holdsFlock(run->pid(), inode)) std::this_thread::yield();
    stopRun(*run);
    if (run->running() && holdsFlock(run->pid(), inode)) return true;
    run.reset();
  }
  return false;
}

TEST(OneRunAtATime, AnAreaFileReplacedByRenameLetsNoSecondRunIn) {
  ScratchBoard board;
  const std::string command = std::string(DEMO_BOARD_PATH) + " " + board.path() +
                              " --areas 2 --entries 100000 --seed 17 >/dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0);
  const Files boardDirectory = snapshot(board.root() / "SF");
  std::optional<StartedProgram> first;
  ASSERT_TRUE(startHeldRun(board, first)) << "no first run was caught holding the board";
  EXPECT_EQ(firstChange(boardDirectory, snapshot(board.root() / "SF")), "") << "no lock file";
  // An editor saves the area file: a new file renamed over it.
  const fs::path area = board.root() / "SF/SFFAREA.DAT";
  std::ofstream(board.root() / "SF/SFFAREA.NEW", std::ios::binary) << slurp(area);
  fs::rename(board.root() / "SF/SFFAREA.NEW", area);
  const Files before = snapshot(board.root());
  StartedProgram second(kProgram, runOver(board));
  expectBusyAndNothingTouched(second, board, before);
  first->signal(SIGCONT);
  EXPECT_EQ(first->wait(), 0) << first->errors();
}

// --- Another program holding a lock ------------------------------------------

enum class Hold {
  kDirectoryFlock,     // flock on the SFPATH directory
  kAreaFlock,          // flock on SFFAREA.DAT
  kRecordLock,         // a classic fcntl record lock on SFFAREA.DAT
  kOpenFileRecordLock  // an open file description record lock on it
};

struct LockRequest {
  Hold hold;
  short type = F_UNLCK;  // of a record lock
  off_t start = 0;
  off_t length = 0;  // 0: to the end and beyond
};

/// Takes the lock in this process; false when it cannot.
bool takeLock(const std::string& directory, const std::string& area, const LockRequest& request) {
  if (request.hold == Hold::kDirectoryFlock) {
    const int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY);
    return fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) == 0;
  }
  const int fd = ::open(area.c_str(), request.type == F_WRLCK ? O_RDWR : O_RDONLY);
  if (fd < 0) return false;
  if (request.hold == Hold::kAreaFlock) return flock(fd, LOCK_EX | LOCK_NB) == 0;
  struct flock record {};
  record.l_type = request.type;
  record.l_whence = SEEK_SET;
  record.l_start = request.start;
  record.l_len = request.length;
  return fcntl(fd, request.hold == Hold::kRecordLock ? F_SETLK : F_OFD_SETLK, &record) == 0;
}

/// Another process that holds a lock on the board until this goes away: it
/// takes the lock, says so through one pipe and waits for the other to close.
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
      const char answer = takeLock(directory, area, request) ? 'y' : 'n';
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

 private:
  pid_t pid_ = -1;
  int release_ = -1;
  bool holding_ = false;
};

struct HolderCase {
  const char* name;
  LockRequest request;
  bool busy;
};

void PrintTo(const HolderCase& holder, std::ostream* out) { *out << holder.name; }

class AnotherProgram : public ::testing::TestWithParam<HolderCase> {};

TEST_P(AnotherProgram, HoldingAnyLockButAReadLockMakesTheBoardBusy) {
  const std::string list = support::crlfLines(
      {"banner", support::entryLine("A.ZIP", "1,000"), support::entryLine("B.ZIP", "2,000")});
  ScratchBoard board;
  board.write("SF/SFFAREA.DAT", support::areaRecord("Files", "C:\\FILES\\"));
  board.write("FILES/SFFILES.BBS", list);
  LockHolder holder(board, GetParam().request);
  ASSERT_TRUE(holder.holding());
  const Files before = snapshot(board.root());
  StartedProgram run(kProgram, runOver(board));
  if (GetParam().busy) {
    expectBusyAndNothingTouched(run, board, before);
  } else {
    EXPECT_EQ(run.wait(), 0) << run.errors();
    EXPECT_EQ(board.read("FILES/sffiles.bak"), list);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Locks, AnotherProgram,
    ::testing::Values(
        HolderCase{"FlockOnTheBoardDirectory", {Hold::kDirectoryFlock}, true},
        HolderCase{"FlockOnTheAreaFile", {Hold::kAreaFlock}, true},
        HolderCase{"WriteLockOnTheAreaFile", {Hold::kRecordLock, F_WRLCK}, true},
        HolderCase{"WriteLockOnOneRecord", {Hold::kRecordLock, F_WRLCK, 256, 256}, true},
        HolderCase{"OpenFileWriteLock", {Hold::kOpenFileRecordLock, F_WRLCK}, true},
        HolderCase{"ReadLockOnly", {Hold::kRecordLock, F_RDLCK}, false},
        HolderCase{"OpenFileReadLockOnly", {Hold::kOpenFileRecordLock, F_RDLCK}, false}),
    [](const ::testing::TestParamInfo<HolderCase>& holder) {
      return std::string(holder.param.name);
    });

}  // namespace
}  // namespace kelvato::e2e
