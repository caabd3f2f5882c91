// Whole runs over a board of every kind of area, with one host operation
// failing, the disk filling up, or a signal arriving at every point in turn:
// the run ends by the route armed at that point, closes every file, and
// loses no list.
#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "run/run.h"
#include "test_support/fake_host.h"
#include "test_support/sweep_board.h"

namespace kelvato {
namespace {

using support::Board;
using support::FakeHost;
using support::ListCheck;
using support::listDamage;
using support::mixedBoard;

constexpr int kBigEntries = 2000;  // about 90 KiB of list: two buffers' worth
constexpr std::string_view kCriticalScreen = "A critical ERROR has occured.";
constexpr std::string_view kConfigScreen = "SFFAREA.DAT NOT FOUND!";
constexpr std::string_view kUnroutedReport = "KELVATO stopped: ";
constexpr std::string_view kSummary = "Total file areas      :   5 \n";

std::string listMissingScreen(std::string_view name) {
  return "SFFILES.BBS NOT FOUND For Area " + std::string(name) + "File may be missing,\n";
}

long creations(const FakeHost& host) {
  return std::count(host.operationLog.begin(), host.operationLog.end(), "createForWriting");
}

/// The byte counts worth filling the disk at: each write's first, second,
/// middle and last byte, and the end of all writing.
std::set<long> diskFullPoints(const FakeHost& clean) {
  std::set<long> points;
  long start = 0;
  for (std::size_t size : clean.writeSizes) {
    const long end = start + static_cast<long>(size);
    for (long point : {start, start + 1, (start + end) / 2, end - 1}) {
      if (point >= start && point < end) points.insert(point);
    }
    start = end;
  }
  points.insert(start);
  return points;
}

/// What a failure at one operation of the clean run must lead to.
enum class Outcome {
  kUnrouted,       // before any route is armed, or inside a screen: one-line report, 3
  kConfigMissing,  // the existence test of SFFAREA.DAT: its screen, 2
  kCritical,       // anywhere the critical route is armed: its screen, 3
  kAreaSkipped,    // the open of a list: the list-missing screen, the run goes on, 0
};

struct Expected {
  Outcome outcome;
  std::string area;  // the area a list-missing screen names
};

/// A run of the board on a fresh fake host.
struct BoardRun {
  explicit BoardRun(const Board& board) { board.install(host); }
  int run() { return runProgram(host, "kelvato2"); }
  const std::string& output() { return host.fakeTerminal().output; }

  FakeHost host;
};

class FaultSweepTest : public ::testing::Test {
 protected:
  FaultSweepTest() : board(mixedBoard(kBigEntries)), clean(board) {
    cleanStatus = clean.run();
    rewritten = clean.host.files;
  }

  /// The area whose list the clean run's operation `index` (0-based) opened.
  const support::BoardArea* listOpenedBy(long index) const {
    const auto& log = clean.host.operationLog;
    if (log[static_cast<std::size_t>(index)] != "openForReading") return nullptr;
    // The open of a new list's target, to compare them, is not the list's own.
    if (index > 0 && log[static_cast<std::size_t>(index - 1)] == "mayLeaveAlone") return nullptr;
    for (const auto& area : board.areas) {
      if (clean.host.operationPaths[static_cast<std::size_t>(index)] == area.list) return &area;
    }
    return nullptr;
  }

  /// Reads the clean run's log: which route each operation ran under, as
  /// seen from outside (the opens, and what lies between them).
  std::vector<Expected> expectations() const {
    enum Phase { kBanner, kTest, kArmed, kInScreen };
    constexpr Outcome kOutcomeOf[] = {Outcome::kUnrouted, Outcome::kConfigMissing,
                                      Outcome::kCritical, Outcome::kUnrouted};
    const auto& paths = clean.host.operationPaths;
    const std::string areaFile = board.areaFilePath();
    std::vector<Expected> expected;
    int areaFileOps = 0;
    Phase phase = kBanner;
    for (long i = 0; i < static_cast<long>(paths.size()); ++i) {
      const std::string& path = paths[static_cast<std::size_t>(i)];
      if (path == areaFile && ++areaFileOps <= 2) {
        phase = kTest;  // the existence test: its open and its close
      } else if (phase == kTest) {
        phase = kArmed;
      }
      if (const auto* area = listOpenedBy(i)) {
        expected.push_back({Outcome::kAreaSkipped, area->name});
        phase = area->original ? kArmed : kInScreen;
        continue;
      }
      // The list-missing screen only writes to the console; the next file
      // operation is the run going on, under the critical route whatever
      // the skipped area had armed.
      if (phase == kInScreen && !path.empty()) phase = kArmed;
      expected.push_back({kOutcomeOf[phase], ""});
    }
    return expected;
  }

  /// The status and output fit what a failure at this point must lead to.
  void expectRoute(const Expected& expected, int status, const std::string& output, long k) {
    const bool critical = output.find(kCriticalScreen) != std::string::npos;
    switch (expected.outcome) {
      case Outcome::kUnrouted:
        EXPECT_EQ(status, 3) << k;
        EXPECT_NE(output.find(std::string(kUnroutedReport) + "injected failure of "),
                  std::string::npos)
            << k << output;
        EXPECT_FALSE(critical) << k;
        break;
      case Outcome::kConfigMissing:
        EXPECT_EQ(status, 2) << k;
        EXPECT_NE(output.find(kConfigScreen), std::string::npos) << k << output;
        break;
      case Outcome::kCritical:
        EXPECT_EQ(status, 3) << k;
        EXPECT_TRUE(critical) << k << output;
        break;
      case Outcome::kAreaSkipped:
        EXPECT_EQ(status, 0) << k;
        EXPECT_NE(output.find(listMissingScreen(expected.area)), std::string::npos) << k << output;
        EXPECT_NE(output.find(kSummary), std::string::npos) << k << output;
        break;
    }
  }

  Board board;
  BoardRun clean;
  int cleanStatus = -1;
  std::map<std::string, std::string> rewritten;  // the files after the clean run
};

TEST_F(FaultSweepTest, CleanRunGoesThroughEveryArea) {
  EXPECT_EQ(cleanStatus, 0);
  EXPECT_NE(clean.output().find(kSummary), std::string::npos) << clean.output();
  EXPECT_EQ(clean.host.openFiles, 0);
  EXPECT_EQ(listDamage(board, clean.host.files, rewritten, ListCheck::kWhole), "");
  for (const auto& area : board.areas) {
    if (area.name == "Utilities" || area.name == "Shown" || area.name == "Tools") {
      EXPECT_NE(rewritten.at(area.list), *area.original) << area.name << " was rewritten";
      const std::string& original = *area.original;
      EXPECT_EQ(clean.host.files.at(area.backup), original.substr(0, original.find('\x1A')))
          << area.name;
    }
  }
  // The sweep is only worth its time if the big list takes several reads.
  long bigReads = 0;
  for (std::size_t i = 0; i < clean.host.operationLog.size(); ++i) {
    bigReads +=
        clean.host.operationLog[i] == "read" && clean.host.operationPaths[i] == board.areas[0].list;
  }
  EXPECT_GE(bigReads, 3);
}

TEST_F(FaultSweepTest, AFailureAtEveryOperationTakesItsRouteAndLosesNoList) {
  const std::vector<Expected> expected = expectations();
  ASSERT_EQ(static_cast<long>(expected.size()), clean.host.operations);
  std::map<int, long> statuses;
  for (long k = 1; k <= clean.host.operations; ++k) {
    BoardRun faulty(board);
    faulty.host.failAtOperation = k;
    const int status = faulty.run();
    ++statuses[status];
    expectRoute(expected[static_cast<std::size_t>(k - 1)], status, faulty.output(), k);
    EXPECT_EQ(listDamage(board, faulty.host.files, rewritten, ListCheck::kWhole), "")
        << "failure at operation " << k << " (" << clean.host.operationLog[k - 1] << " "
        << clean.host.operationPaths[k - 1] << ")";
    EXPECT_EQ(faulty.host.openFiles, 0) << k;
    if (status == 2) {
      EXPECT_EQ(creations(faulty.host), 0) << k << ": nothing is written without the area file";
    }
  }
  std::map<Outcome, long> routes;
  for (const Expected& each : expected) ++routes[each.outcome];
  // The board must reach every route, or the sweep proves less than it says.
  EXPECT_EQ(routes.size(), 4u);
  std::cout << "[ sweep    ] " << clean.host.operations << " operations, each failed once; status";
  for (const auto& [status, runs] : statuses) std::cout << " " << status << ": " << runs << " runs";
  std::cout << "\n";
}

// Every write past the n-th byte fails, the restore's writes too: the list
// may be left short, but then its backup holds it whole.
TEST_F(FaultSweepTest, ADiskFullAfterAnyByteLosesNoList) {
  const long total = clean.host.bytesWritten;
  const std::set<long> points = diskFullPoints(clean.host);
  for (long n : points) {
    BoardRun full(board);
    full.host.diskFullAfterBytes = n;
    const int status = full.run();
    EXPECT_EQ(status, n >= total ? 0 : 3) << n;
    if (n < total) {
      EXPECT_NE(full.output().find(kCriticalScreen), std::string::npos) << n << full.output();
    }
    EXPECT_EQ(listDamage(board, full.host.files, rewritten, ListCheck::kRecoverable), "") << n;
    EXPECT_EQ(full.host.openFiles, 0) << n;
  }
  std::cout << "[ sweep    ] disk full after " << points.size() << " byte counts of " << total
            << " written\n";
}

// A disk of fixed size: the new list is written beside the old one, so a
// disk too small for both stops the run with the old list in place.
TEST_F(FaultSweepTest, ADiskOfAnySizeLeavesEveryListWhole) {
  const long used = clean.host.peakFileBytes;
  long before = 0;
  for (const auto& area : board.areas)
    before += area.original ? static_cast<long>(area.original->size()) : 0;
  before += static_cast<long>(board.areas.size() * 256);
  const std::set<long> points = diskFullPoints(clean.host);
  for (long n : points) {
    BoardRun full(board);
    full.host.diskCapacity = before + n;
    const int status = full.run();
    if (before + n >= used) {
      EXPECT_EQ(status, 0) << n;
    } else {
      EXPECT_TRUE(status == 0 || status == 3) << n;
    }
    if (status == 3) {
      EXPECT_NE(full.output().find(kCriticalScreen), std::string::npos) << n << full.output();
    }
    EXPECT_EQ(listDamage(board, full.host.files, rewritten, ListCheck::kWhole), "") << n;
    EXPECT_EQ(full.host.openFiles, 0) << n;
  }
}

TEST_F(FaultSweepTest, ASignalAtEveryOperationLeavesEveryListWhole) {
  for (long k = 1; k <= clean.host.operations; ++k) {
    BoardRun interrupted(board);
    interrupted.host.stopAtOperation = k;
    const int status = interrupted.run();
    EXPECT_TRUE(status == 128 + 15 || status == 0) << k << ": " << status;
    if (status != 0) {
      EXPECT_NE(interrupted.output().find("KELVATO interrupted (signal 15)"), std::string::npos)
          << k << interrupted.output();
    }
    EXPECT_EQ(listDamage(board, interrupted.host.files, rewritten, ListCheck::kWhole), "") << k;
    EXPECT_EQ(interrupted.host.openFiles, 0) << k;
  }
}

// A settled board, where a run writes nothing: a failure, a signal or a
// full disk at any point of its run changes no file and leaves nothing
// behind, and every file is closed.
TEST(SettledBoardSweep, NothingAtAnyPointChangesAFile) {
  const Board board = mixedBoard(kBigEntries);
  std::map<std::string, std::string> settled;
  long operations = 0;
  {
    BoardRun settling(board);
    for (int run = 1; run <= 3; ++run) ASSERT_EQ(settling.run(), 0);
    settled = settling.host.files;
    operations = settling.host.operations;
    ASSERT_EQ(settling.run(), 0);
    ASSERT_EQ(settling.host.files, settled);
    operations = settling.host.operations - operations;
  }
  const auto fromSettled = [&](auto&& arrange) {
    BoardRun run(board);
    run.host.files = settled;
    arrange(run.host);
    const int status = run.run();
    EXPECT_EQ(run.host.files, settled) << status << run.output();
    EXPECT_EQ(run.host.openFiles, 0);
    return status;
  };
  for (long k = 1; k <= operations; ++k) {
    SCOPED_TRACE("operation " + std::to_string(k));
    const int failed = fromSettled([k](FakeHost& host) { host.failAtOperation = k; });
    EXPECT_TRUE(failed == 0 || failed == 2 || failed == 3) << failed;
    const int stopped = fromSettled([k](FakeHost& host) { host.stopAtOperation = k; });
    EXPECT_TRUE(stopped == 0 || stopped == 128 + 15) << stopped;
  }
  // Nothing to write, so a full disk is no failure at all.
  EXPECT_EQ(fromSettled([](FakeHost& host) { host.diskFullAfterBytes = 0; }), 0);
}

}  // namespace
}  // namespace kelvato
