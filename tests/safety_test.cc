// What the README's Safety section promises, tried with real processes the
// way a hostile day would: a hard kill at any moment and a rerun, two runs
// at once, callers reading a list while it is rewritten (kills and readers
// also on a board in its steady state, which a run leaves as it is),
// nohup, a file-size limit, too few descriptors, and a link planted at the
// backup's name.
#include <signal.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <thread>

#include "board_files.h"
#include "program_run.h"
#include "scratch_board.h"
#include "test_support/board_text.h"

namespace kelvato::e2e {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

const std::string kProgram = KELVATO2_PATH;
// kelvato1 finds its module through PATH.
const std::string kModulePath = std::string(KELVATO_RT_DIR) + ":/usr/bin:/bin";

/// Puts `files` back as the whole tree under `root`.
void restore(const fs::path& root, const Files& files) {
  for (const auto& entry : fs::directory_iterator(root)) fs::remove_all(entry.path());
  for (const auto& [relative, bytes] : files) {
    fs::create_directories((root / relative).parent_path());
    std::ofstream(root / relative, std::ios::binary) << bytes;
  }
}

/// Which file stands at each path under `root`: its inode and modification time.
std::map<std::string, std::pair<ino_t, std::int64_t>> identities(const fs::path& root) {
  std::map<std::string, std::pair<ino_t, std::int64_t>> found;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    struct stat info {};
    if (!entry.is_regular_file() || ::lstat(entry.path().c_str(), &info) != 0) continue;
    found[fs::relative(entry.path(), root).string()] = {
        info.st_ino, std::int64_t{info.st_mtim.tv_sec} * 1'000'000'000 + info.st_mtim.tv_nsec};
  }
  return found;
}

bool isList(const std::string& relative) {
  const std::string name = fs::path(relative).filename().string();
  return name.rfind("SFFILES.", 0) == 0 && name != "SFFILES.BAK";
}

/// A demo board of big lists, and what a whole run makes of it. Settled, it
/// is the board two runs left, a run then leaves it as it is: the steady
/// state of a nightly job.
class BigBoard {
 public:
  BigBoard(int areas, long entries, int seed, bool settled = false) {
    const std::string command = std::string(DEMO_BOARD_PATH) + " " + board_.root().string() +
                                " --areas " + std::to_string(areas) + " --entries " +
                                std::to_string(entries) + " --seed " + std::to_string(seed) +
                                " >/dev/null";
    if (std::system(command.c_str()) != 0) throw std::runtime_error("no demo board");
    // The first run puts the headers in, the second makes each backup the list.
    for (int run = 0; settled && run < 2; ++run) {
      StartedProgram settling(kProgram, options());
      if (settling.wait() != 0) throw std::runtime_error("the settling run failed");
    }
    original_ = snapshot(board_.root());
    const Clock::time_point start = Clock::now();
    StartedProgram run(kProgram, options());
    // The summary is the end of the work; the pause after it writes nothing.
    while (run.output().find("Total file areas") == std::string::npos && run.running()) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    workSeconds_ = std::chrono::duration<double>(Clock::now() - start).count();
    if (run.wait() != 0) throw std::runtime_error("the clean run failed");
    rewritten_ = snapshot(board_.root());
    restore(board_.root(), original_);
  }

  StartOptions options() const {
    StartOptions how;
    how.arguments = {"Safety", "board"};
    how.environment = {
        {"SFPATH", "C:\\SF"}, {"KELVATO_DRIVE_C", board_.root().string()}, {"PATH", kModulePath}};
    how.directory = board_.root().string();
    return how;
  }

  const fs::path& root() const { return board_.root(); }
  const Files& original() const { return original_; }
  const Files& rewritten() const { return rewritten_; }
  double workSeconds() const { return workSeconds_; }
  void reset() const { restore(board_.root(), original_); }

  /// Empty when every list is the original or the rewritten one, whole;
  /// else what is wrong.
  std::string damage(bool mustBeDone = false) const {
    const Files now = snapshot(board_.root());
    for (const auto& [relative, bytes] : original_) {
      if (!isList(relative)) continue;
      auto found = now.find(relative);
      if (found == now.end()) return relative + " is gone";
      const bool done = found->second == rewritten_.at(relative);
      if (mustBeDone && !done) return relative + " is not the rewritten list";
      if (!done && found->second != bytes) {
        return relative + " is neither the original nor the rewritten list (" +
               std::to_string(found->second.size()) + " bytes)";
      }
    }
    return {};
  }

  /// The temporaries left in the tree.
  std::vector<std::string> temporaries() const {
    std::vector<std::string> found;
    for (const auto& [relative, bytes] : snapshot(board_.root())) {
      if (relative.find(".kelvato-") != std::string::npos) found.push_back(relative);
    }
    return found;
  }

 private:
  static bool finished(StartedProgram& run) {
    return run.output().find("Total") != std::string::npos;
  }

  ScratchBoard board_;
  Files original_;
  Files rewritten_;
  double workSeconds_ = 0;
};

// kill -9 at random moments of a run over big lists, then a normal run:
// after the kill every list is whole, after the rerun every list is done.
class KillAndRerun : public ::testing::TestWithParam<int> {};

TEST_P(KillAndRerun, NoEntryIsEverLost) {
  constexpr int kKills = 20;
  BigBoard board(3, 150'000, GetParam());
  std::mt19937 random(static_cast<unsigned>(GetParam()));
  std::uniform_real_distribution<double> moment(0.0, board.workSeconds());
  int midRun = 0;
  for (int kill = 0; kill < kKills; ++kill) {
    board.reset();
    const double at = moment(random);
    {
      StartedProgram run(kProgram, board.options());
      std::this_thread::sleep_for(std::chrono::duration<double>(at));
      run.signal(SIGKILL);
      run.wait();
    }
    ASSERT_EQ(board.damage(), "") << "killed after " << at << " s";
    if (!board.damage(true).empty()) ++midRun;
    StartedProgram rerun(kProgram, board.options());
    ASSERT_EQ(rerun.wait(), 0) << rerun.errors();
    EXPECT_EQ(board.damage(true), "") << "rerun after a kill at " << at << " s";
    EXPECT_EQ(board.temporaries(), std::vector<std::string>()) << at;
  }
  std::cout << "[ kill     ] " << kKills << " kills within " << board.workSeconds()
            << " s of work, " << midRun << " left the board part done\n";
}

INSTANTIATE_TEST_SUITE_P(Seeds, KillAndRerun, ::testing::Range(1, 11));

// The same on the in-place path: each list has a second hard link, so it
// is written where it stands. After a kill the list may be cut short, but
// its complete new content is marked ready; the rerun finishes it before
// counting, so no backup is ever made from a part.
class KillAndRerunInPlace : public ::testing::TestWithParam<std::tuple<std::string, int>> {};

TEST_P(KillAndRerunInPlace, TheListAndItsBackupAreNeverBothLost) {
  constexpr int kKills = 12;
  const auto& [program, seed] = GetParam();
  BigBoard board(2, 150'000, 200 + seed);
  const auto linkLists = [&] {
    for (const auto& [relative, bytes] : board.original()) {
      if (isList(relative))
        fs::create_hard_link(board.root() / relative, board.root() / (relative + ".LNK"));
    }
  };
  std::mt19937 random(static_cast<unsigned>(seed));
  std::uniform_real_distribution<double> moment(0.0, board.workSeconds() * 1.5);
  int cut = 0;
  for (int kill = 0; kill < kKills; ++kill) {
    board.reset();
    linkLists();
    const double at = moment(random);
    {
      StartedProgram run(program, board.options());
      std::this_thread::sleep_for(std::chrono::duration<double>(at));
      run.signal(SIGKILL);
      run.wait();
    }
    if (!board.damage().empty()) ++cut;  // allowed only while a ready mark holds the new list
    StartedProgram rerun(program, board.options());
    ASSERT_EQ(rerun.wait(), 0) << rerun.errors();
    EXPECT_EQ(board.damage(true), "") << "rerun after a kill at " << at << " s";
    for (const auto& [relative, bytes] : board.original()) {
      if (!isList(relative)) continue;
      EXPECT_EQ(slurp(board.root() / (relative + ".LNK")), board.rewritten().at(relative))
          << "every name sees the list";
      const fs::path backup = fs::path(relative).parent_path() / "SFFILES.BAK";
      const std::string backedUp = slurp(board.root() / backup);
      EXPECT_TRUE(backedUp == bytes || backedUp == board.rewritten().at(relative))
          << backup << " is whole after a kill at " << at << " s";
    }
    EXPECT_EQ(board.temporaries(), std::vector<std::string>()) << at;
  }
  std::cout << "[ in place ] " << kKills << " kills, " << cut << " left a list cut short\n";
}

/// The CR LF lines of `bytes`.
std::set<std::string> linesOf(const std::string& bytes) {
  std::set<std::string> lines;
  for (std::size_t at = 0; at < bytes.size();) {
    const std::size_t end = bytes.find("\r\n", at);
    lines.insert(bytes.substr(at, end == std::string::npos ? std::string::npos : end - at));
    if (end == std::string::npos) break;
    at = end + 2;
  }
  return lines;
}

// Kills over the in-place path again, and the board appends an upload to
// every list between the kill and the rerun: each entry and each upload is
// afterwards in the list, its backup, or the killed run's new list that the
// rerun kept beside it, and nothing else of the runs is left.
TEST_P(KillAndRerunInPlace, AnUploadBetweenTheKillAndTheRerunIsKeptWithEveryEntry) {
  constexpr int kKills = 8;
  const auto& [program, seed] = GetParam();
  BigBoard board(2, 100'000, 300 + seed);
  const std::string upload = support::entryLine("UPLOAD.ZIP", "54,321") + "\r\n";
  std::mt19937 random(static_cast<unsigned>(seed));
  std::uniform_real_distribution<double> moment(0.0, board.workSeconds() * 1.5);
  int keptAside = 0;
  for (int kill = 0; kill < kKills; ++kill) {
    board.reset();
    for (const auto& [relative, bytes] : board.original()) {
      if (isList(relative))
        fs::create_hard_link(board.root() / relative, board.root() / (relative + ".LNK"));
    }
    const double at = moment(random);
    {
      StartedProgram run(program, board.options());
      std::this_thread::sleep_for(std::chrono::duration<double>(at));
      run.signal(SIGKILL);
      run.wait();
    }
    for (const auto& [relative, bytes] : board.original()) {
      if (isList(relative)) std::ofstream(board.root() / relative, std::ios::app) << upload;
    }
    StartedProgram rerun(program, board.options());
    ASSERT_EQ(rerun.wait(), 0) << rerun.errors();
    for (const auto& [relative, bytes] : board.original()) {
      if (!isList(relative)) continue;
      const fs::path list = board.root() / relative;
      const fs::path backup = list.parent_path() / "SFFILES.BAK";
      std::set<std::string> kept = linesOf(slurp(list));
      kept.merge(linesOf(slurp(backup)));
      for (const auto& entry : fs::directory_iterator(list.parent_path())) {
        if (entry.path().filename().string().starts_with(list.filename().string() +
                                                         ".kelvato-unfinished-")) {
          kept.merge(linesOf(slurp(entry.path())));
          ++keptAside;
        }
      }
      // What a rewrite keeps: every line of the list from its first entry on.
      std::string entries = board.rewritten().at(relative);
      for (int header = 0; header < 7; ++header) entries.erase(0, entries.find("\r\n") + 2);
      const std::set<std::string> wanted = linesOf(entries);
      const std::size_t missing = static_cast<std::size_t>(
          std::count_if(wanted.begin(), wanted.end(),
                        [&](const std::string& line) { return !kept.count(line); }));
      EXPECT_EQ(missing, 0u) << relative << " after a kill at " << at << " s";
      // The board's append stays where the board put it, after whatever
      // the list held (a list cut inside a line glues the two together).
      EXPECT_TRUE(slurp(list).ends_with(upload)) << relative << " after a kill at " << at << " s";
    }
    std::vector<std::string> left = board.temporaries();
    std::erase_if(left, [](const std::string& name) {
      return name.find(".kelvato-unfinished-") != std::string::npos;
    });
    EXPECT_EQ(left, std::vector<std::string>()) << at;
  }
  std::cout << "[ in place ] " << kKills << " kills with uploads, " << keptAside
            << " killed rewrites kept aside\n";
}

INSTANTIATE_TEST_SUITE_P(Programs, KillAndRerunInPlace,
                         ::testing::Combine(::testing::Values(std::string(KELVATO1_PATH),
                                                              std::string(KELVATO2_PATH)),
                                            ::testing::Range(1, 4)));

// Two runs started together over one board: one works, the other finds the
// board taken, says so and touches nothing.
class TwoRunsAtOnce : public ::testing::TestWithParam<int> {};

TEST_P(TwoRunsAtOnce, TheSecondExitsWithStatus4AndNothingIsMixed) {
  constexpr int kPairs = 10;
  BigBoard board(2, 200'000, 100 + GetParam());
  for (int pair = 0; pair < kPairs; ++pair) {
    board.reset();
    StartedProgram first(kProgram, board.options());
    StartedProgram second(kProgram, board.options());
    const int a = first.wait();
    const int b = second.wait();
    EXPECT_EQ(std::min(a, b), 0) << pair;
    EXPECT_EQ(std::max(a, b), 4) << pair;
    const StartedProgram& busy = a == 4 ? first : second;
    EXPECT_NE(busy.output().find("another run is working on this board"), std::string::npos);
    EXPECT_NE(busy.errors().find("another run is working on this board"), std::string::npos);
    EXPECT_EQ(board.damage(true), "") << pair;
    for (const auto& [relative, bytes] : board.original()) {
      if (!isList(relative)) continue;
      const fs::path backup = fs::path(relative).parent_path() / "SFFILES.BAK";
      EXPECT_EQ(slurp(board.root() / backup), bytes) << backup << " is the original, whole";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Rounds, TwoRunsAtOnce, ::testing::Range(1, 6));

/// Runs kelvato2 over `board` `runs` times, each from the board as it was
/// made and held to its end screen, while four readers read `files` (in
/// turn, one file each) over and over; how many reads there were, and how
/// many `whole` refused.
struct ReadCount {
  long reads = 0;
  long bad = 0;
};
ReadCount readWhileRunning(BigBoard& board, int runs, const std::vector<std::string>& files,
                           const std::function<bool(const std::string&)>& whole) {
  ReadCount count;
  for (int run = 0; run < runs; ++run) {
    board.reset();
    std::atomic<bool> running{true};
    std::atomic<long> seen{0};
    std::atomic<long> wrong{0};
    std::vector<std::thread> readers;
    for (std::size_t r = 0; r < 4; ++r) {
      readers.emplace_back([&, file = files[r % files.size()]] {
        while (running) {
          const bool read = whole(slurp(board.root() / file));
          ++seen;
          if (!read) ++wrong;
        }
      });
    }
    // Held, so the readers also get the end screen's seconds, as the
    // callers' counts expect even of a slow (sanitized) build.
    StartOptions how = board.options();
    how.environment["KELVATO_HOLD"] = "1";
    StartedProgram program(kProgram, how);
    EXPECT_EQ(program.wait(), 0);
    running = false;
    for (auto& reader : readers) reader.join();
    count.reads += seen;
    count.bad += wrong;
  }
  return count;
}

// Callers of the board read a list over and over while it is rewritten:
// each read is the old list or the new one, whole, never a part.
TEST(ReadersDuringARewrite, NeverSeeAShortOrEmptyList) {
  BigBoard board(1, 300'000, 7);
  const std::string list = "FILES/AREA001/SFFILES.BBS";
  const std::string& before = board.original().at(list);
  const std::string& after = board.rewritten().at(list);
  const auto [reads, bad] = readWhileRunning(board, 5, {list}, [&](const std::string& bytes) {
    return bytes == before || bytes == after;
  });
  EXPECT_EQ(bad, 0) << "of " << reads << " reads";
  EXPECT_GT(reads, 20);
  std::cout << "[ readers  ] " << reads << " reads during 5 runs, " << bad << " short or mixed\n";
}

// The same on a board already in its steady state, which a run reads and
// leaves as it is: killed at any moment, a run has written nothing, so every
// list and backup is the steady state's on the very file it was, and the
// rerun leaves them so too.
class KillAndRerunSettled : public ::testing::TestWithParam<std::tuple<std::string, int>> {};

TEST_P(KillAndRerunSettled, EveryListAndBackupStaysAsItIs) {
  constexpr int kKills = 12;
  const auto& [program, seed] = GetParam();
  BigBoard board(3, 150'000, 300 + seed, true);
  ASSERT_EQ(firstChange(board.original(), board.rewritten()), "") << "a run changes nothing";
  std::mt19937 random(static_cast<unsigned>(seed));
  // A little past the work, for the summary and the end.
  std::uniform_real_distribution<double> moment(0.0, board.workSeconds() * 1.2);
  for (int kill = 0; kill < kKills; ++kill) {
    board.reset();
    const auto files = identities(board.root());
    const double at = moment(random);
    {
      StartedProgram run(program, board.options());
      std::this_thread::sleep_for(std::chrono::duration<double>(at));
      run.signal(SIGKILL);
      run.wait();
    }
    EXPECT_EQ(firstChange(board.original(), snapshot(board.root())), "")
        << "killed after " << at << " s";
    EXPECT_EQ(identities(board.root()), files) << "killed after " << at << " s";
    StartedProgram rerun(program, board.options());
    ASSERT_EQ(rerun.wait(), 0) << rerun.errors();
    EXPECT_EQ(firstChange(board.original(), snapshot(board.root())), "")
        << "rerun after a kill at " << at << " s";
    EXPECT_EQ(identities(board.root()), files) << "rerun after a kill at " << at << " s";
  }
  std::cout << "[ settled  ] " << kKills << " kills within " << board.workSeconds()
            << " s of a steady-state run\n";
}

INSTANTIATE_TEST_SUITE_P(Programs, KillAndRerunSettled,
                         ::testing::Combine(::testing::Values(std::string(KELVATO1_PATH),
                                                              std::string(KELVATO2_PATH)),
                                            ::testing::Range(1, 3)));

// Readers of a settled board during steady-state runs: every read of the
// list or of its backup is the steady state's, whole.
TEST(ReadersDuringASteadyStateRun, NeverSeeAShortOrEmptyListOrBackup) {
  BigBoard board(1, 300'000, 7, true);
  const std::string list = "FILES/AREA001/SFFILES.BBS";
  const std::string backup = "FILES/AREA001/SFFILES.BAK";
  const std::string& settled = board.original().at(list);
  ASSERT_EQ(board.original().at(backup), settled);
  ASSERT_EQ(board.rewritten().at(list), settled);
  const auto [reads, bad] = readWhileRunning(
      board, 3, {list, backup}, [&](const std::string& bytes) { return bytes == settled; });
  EXPECT_EQ(bad, 0) << "of " << reads << " reads";
  EXPECT_GT(reads, 20);
  std::cout << "[ readers  ] " << reads << " reads during 3 steady-state runs, " << bad
            << " short or mixed\n";
}

// A run killed while it writes a backup leaves that backup's temporary. The
// next run removes it, also where the backup then comes out as it stands:
// here the list was put back as it was before the killed run.
TEST(KilledWhileWritingABackup, TheNextRunRemovesItsTemporaryEvenWhenTheBackupIsLeftAlone) {
  BigBoard board(1, 300'000, 11, true);
  const std::string list = "FILES/AREA001/SFFILES.BBS";
  const std::string& settled = board.original().at(list);
  // A byte of the header's title line: the backup differs from there on.
  std::string edited = settled;
  edited[100] = edited[100] == 'x' ? 'y' : 'x';
  const auto backupTemporary = [&] {
    for (const auto& entry : fs::directory_iterator(board.root() / "FILES/AREA001")) {
      if (entry.path().filename().string().starts_with(".SFFILES.BAK.kelvato-")) return true;
    }
    return false;
  };
  bool caught = false;
  for (int attempt = 0; attempt < 5 && !caught; ++attempt) {
    board.reset();
    std::ofstream(board.root() / list, std::ios::binary) << edited;
    StartedProgram run(kProgram, board.options());
    while (run.running() && !backupTemporary()) std::this_thread::yield();
    run.signal(SIGKILL);
    run.wait();
    caught = backupTemporary();
  }
  ASSERT_TRUE(caught) << "no run was killed while it wrote the backup";
  std::ofstream(board.root() / list, std::ios::binary) << settled;
  StartedProgram next(kProgram, board.options());
  ASSERT_EQ(next.wait(), 0) << next.errors();
  EXPECT_EQ(board.temporaries(), std::vector<std::string>());
  EXPECT_EQ(firstChange(board.original(), snapshot(board.root())), "");
}

/// A small board in a scratch directory for the cases below.
struct SmallBoard {
  explicit SmallBoard(const std::string& list) {
    board.write("SF/SFFAREA.DAT", support::areaRecord("Files", "C:\\FILES\\"));
    board.write("FILES/SFFILES.BBS", list);
  }
  StartOptions options() const {
    StartOptions how;
    how.environment = {{"SFPATH", "C:\\SF"}, {"KELVATO_DRIVE_C", board.root().string()}};
    how.directory = board.root().string();
    return how;
  }
  ScratchBoard board;
};

std::string listOfSize(std::size_t bytes) {
  std::string list = "banner\r\n";
  for (int i = 0; list.size() < bytes; ++i) {
    list += support::entryLine("F" + std::to_string(i) + ".ZIP", "1,000") + "\r\n";
  }
  return list;
}

// nohup starts the program with SIGHUP ignored; a hang-up then changes nothing.
TEST(Signals, AHangUpIgnoredAtStartStaysIgnored) {
  BigBoard board(2, 100'000, 9);
  StartOptions how = board.options();
  how.ignoreHangUp = true;
  // Held, so the run is still there when the hang-up comes.
  how.environment["KELVATO_HOLD"] = "1";
  StartedProgram run(kProgram, how);
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  run.signal(SIGHUP);
  EXPECT_EQ(run.wait(), 0) << run.errors();
  EXPECT_EQ(board.damage(true), "");
}

// ulimit -f: the write that crosses the limit fails (no SIGXFSZ death), the
// critical screen says so, and the list is the original, whole.
TEST(Limits, AFileSizeLimitFailsTheWriteAndKeepsTheList) {
  const std::string list = listOfSize(10'090);
  SmallBoard small(list);
  StartOptions how = small.options();
  how.fileSizeLimit = 10 * 1024;
  StartedProgram run(kProgram, how);
  EXPECT_EQ(run.wait(), 3);
  EXPECT_NE(run.output().find("A critical ERROR has occured."), std::string::npos) << run.output();
  EXPECT_NE(run.errors().find("write: File too large"), std::string::npos) << run.errors();
  EXPECT_EQ(small.board.read("FILES/SFFILES.BBS"), list);
  for (const auto& entry : fs::directory_iterator(small.board.root() / "FILES")) {
    EXPECT_EQ(entry.path().filename().string().find(".kelvato-"), std::string::npos);
  }
}

// Too few descriptors: the area is skipped with its screen, and the reason
// goes to stderr with the area, both paths and the operation.
TEST(Limits, TooFewDescriptorsAreReportedWithTheReason) {
  if (KELVATO_SANITIZED) GTEST_SKIP() << "the sanitizers' run-time needs descriptors of its own";
  SmallBoard small(listOfSize(1'000));
  StartOptions how = small.options();
  // The three streams, the area file, its lock file, and the directories
  // the run holds: the current one, the root its walks start from, the
  // area file's and the board's above the areas. The walk to the list's
  // directory is the first to find none left.
  how.openFileLimit = 9;
  StartedProgram run(kProgram, how);
  EXPECT_EQ(run.wait(), 0);
  EXPECT_NE(run.output().find("SFFILES.BBS NOT FOUND For Area Files"), std::string::npos);
  const std::string expected = "kelvato2: area 1: C:\\FILES\\sffiles.bbs (" +
                               (small.board.root() / "FILES/SFFILES.BBS").string() +
                               "): open: Too many open files; area skipped\n";
  EXPECT_EQ(run.errors(), expected);
}

// A link planted at the backup's name is replaced, never written through.
TEST(PlantedLinks, TheBackupNeverWritesThroughALink) {
  const std::string list = listOfSize(2'000);
  SmallBoard small(list);
  small.board.write("victim", "precious");
  fs::create_symlink(small.board.root() / "victim", small.board.root() / "FILES/SFFILES.BAK");
  StartedProgram run(kProgram, small.options());
  EXPECT_EQ(run.wait(), 0) << run.errors();
  EXPECT_EQ(small.board.read("victim"), "precious");
  EXPECT_FALSE(fs::is_symlink(small.board.root() / "FILES/SFFILES.BAK"));
  EXPECT_EQ(small.board.read("FILES/SFFILES.BAK"), list);
}

}  // namespace
}  // namespace kelvato::e2e
