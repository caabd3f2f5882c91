/*
 * Runs the whole program against an in-memory host and checks what a user or a script sees of it:
 * the exit status, the screens, the problem lines and the files left behind. A test first fills
 * the host with area records and lists and arms a failure if it wants one, then calls run() once,
 * since the host is read as it stands at that moment. Screen text collects in the fake terminal
 * and is searched for fragments, while the problem lines are compared by position, the last one
 * telling where a run stopped. Statuses 0, 2, 3, 4 and 130 each have a test.
 */
#include "run/run.h"

#include <gtest/gtest.h>

#include "base/failure.h"
#include "test_support/board_text.h"
#include "test_support/fake_host.h"

namespace kelvato {
namespace {

using support::areaRecord;
using support::crlfLines;
using support::entryLine;
using support::FakeHost;

constexpr const char* kAreaFile = "C:\\SF\\SFFAREA.DAT";

// GoogleTest builds a new fixture for each test, so files, armed failures and captured output
// never carry over from one to the next.
class RunTest : public ::testing::Test {
 protected:
  // SFPATH has to name the directory of kAreaFile; with the two apart, the records added below
  // would not be found.
  RunTest() { host.env["SFPATH"] = "C:\\SF"; }

  // Appends one record, so the order of calls gives the area numbers. The path must end in a
  // backslash because the list's name is joined straight onto it. With withList false the record
  // stands but its list does not exist, which differs from an empty list.
  void addArea(const std::string& name, const std::string& path, std::string list = "",
               bool withList = true) {
    // The first call creates the area file through operator[]; a test that adds no area and does
    // not set the file itself has none.
    host.files[kAreaFile] += areaRecord(name, path);
    if (withList) host.files[path + "sffiles.bbs"] = std::move(list);
  }
  int run() { return runProgram(host, "kelvato2"); }
  const std::string& output() { return host.fakeTerminal().output; }
  bool shows(std::string_view text) { return output().find(text) != std::string::npos; }

  FakeHost host;
};

TEST_F(RunTest, EmptyAreaFileGivesZeroTotals) {
  host.files[kAreaFile] = "";
  EXPECT_EQ(run(), 0);
  EXPECT_TRUE(shows("Total file areas      :   0 \n")) << output();
  EXPECT_TRUE(shows("Total number Of Files :       0\n"));
  EXPECT_TRUE(shows("Total Number Of Bytes :             0\n"));
}

// The first area gives 8,388,608 + 8,388,608 = 16,777,216, or 2^24, above which a float holds only
// even integers. Adding 1,001 makes 16,778,217, a tie that rounds to 16,778,216. Exact integer
// totals would show a final 7, and totals without the last area would stay at 16,777,216.
TEST_F(RunTest, LastAreaCountsAreInTheTotalsInSinglePrecision) {
  addArea("One", "C:\\A\\", crlfLines({entryLine("A", "8,388,608"), entryLine("B", "8,388,608")}));
  addArea("Two", "C:\\B\\", crlfLines({entryLine("C.ZIP", "1,001")}));
  EXPECT_EQ(run(), 0);
  EXPECT_TRUE(shows("Total file areas      :   2 \n")) << output();
  EXPECT_TRUE(shows("Total number Of Files :       3\n"));
  EXPECT_TRUE(shows("Total Number Of Bytes :    16,778,216\n"));
}

TEST_F(RunTest, MissingListsAreSkippedAndStillNumbered) {
  addArea("Games", "C:\\G\\", "", false);
  addArea("Tools", "C:\\T\\", "", false);
  EXPECT_EQ(run(), 0);
  EXPECT_TRUE(shows("SFFILES.BBS NOT FOUND For Area GamesFile may be missing,\n")) << output();
  EXPECT_TRUE(shows("SFFILES.BBS NOT FOUND For Area ToolsFile may be missing,\n"));
  EXPECT_TRUE(shows("Total file areas      :   2 \n"));
  EXPECT_TRUE(shows("Total number Of Files :       0\n"));
  EXPECT_EQ(host.tones.size(), 2u * 2 + 1) << "beep and click per screen, a click at the end";
}

TEST_F(RunTest, MissingAreaFileEndsWithItsScreenAndTouchesNothing) {
  EXPECT_EQ(run(), 2);
  EXPECT_TRUE(shows("SFFAREA.DAT NOT FOUND!  Check setup or status of environment\n")) << output();
  EXPECT_TRUE(shows("should have the line \"SET SFPATH=C:\\SF\" or equivalent.\n"));
  EXPECT_TRUE(host.files.empty() || (host.files.size() == 1 && host.files.count(kAreaFile) == 0));
  EXPECT_FALSE(shows("Total file areas"));
}

TEST_F(RunTest, CriticalFailureEndsTheRunWithStatus3) {
  addArea("Tools", "C:\\T\\", crlfLines({entryLine("A.ZIP", "1,000")}));
  // The list itself is there and only its backup cannot be opened, so this takes the critical
  // route and not the skip of a missing list.
  host.unopenable.insert("C:\\T\\sffiles.bak");
  EXPECT_EQ(run(), 3);
  EXPECT_TRUE(shows("A critical ERROR has occured.  Check setup.  This version of KELVATO 1.0\n"));
  EXPECT_FALSE(shows("Total file areas"));
}

// A device that went away after an area whose list was missing: every read
// of SFFAREA.DAT fails from then on. The failure is critical, whatever was
// armed for the skipped area, so the run ends instead of showing the
// skipped area's screen again for every record it cannot read.
TEST_F(RunTest, AReadErrorThatPersistsEndsTheRunEvenAfterASkippedArea) {
  const std::string list = crlfLines({"banner", entryLine("A.ZIP", "1,000")});
  addArea("One", "C:\\A1\\", list);
  addArea("Two", "C:\\A2\\", list);
  addArea("Three", "C:\\A3\\", list);
  addArea("Gone", "C:\\A4\\", "", false);
  long positionedReads = 0;
  host.onOperation = [&](long) {
    if (host.operationLog.back() != "readAt") return;
    // Four records of five fields read; the read after the fourth area fails, and every one after.
    if (++positionedReads > 20)
      raiseFailure(FailureKind::kIo, "C:\\SF\\SFFAREA.DAT: read: Input/output error");
  };
  EXPECT_EQ(run(), 3);
  // The hook counts the failing read too: 20 good ones and one that throws make 21, so a retry
  // would show as 22.
  EXPECT_LE(positionedReads, 21) << "no second try at a record after the failure";
  const std::string skipped = "SFFILES.BBS NOT FOUND For Area Gone";
  const std::size_t first = output().find(skipped);
  ASSERT_NE(first, std::string::npos) << output();
  EXPECT_EQ(output().find(skipped, first + 1), std::string::npos) << "shown once";
  EXPECT_TRUE(shows("A critical ERROR has occured.")) << output();
  for (const char* path : {"C:\\A1\\sffiles.bbs", "C:\\A2\\sffiles.bbs", "C:\\A3\\sffiles.bbs"}) {
    EXPECT_NE(host.files[path].find(entryLine("A.ZIP", "1,000")), std::string::npos) << path;
  }
  ASSERT_GE(host.problems.size(), 2u);
  EXPECT_EQ(host.problems[host.problems.size() - 2],
            "kelvato2: C:\\SF\\SFFAREA.DAT: read: Input/output error");
  // All four records were read before the failure, so no area number is left to name.
  EXPECT_EQ(host.problems.back(), "kelvato2: the run stopped after the last area");
}

TEST_F(RunTest, AReadErrorInMidFileSaysWhichAreasWereLeft) {
  const std::string list = crlfLines({entryLine("A.ZIP", "1,000")});
  for (int area = 1; area <= 5; ++area)
    addArea("Area", "C:\\A" + std::to_string(area) + "\\", list);
  // Ten reads cover areas 1 and 2; the eleventh is the first of area 3, hence "reading area 3" and
  // 3 itself among those not processed.
  long positionedReads = 0;
  host.onOperation = [&](long) {
    // Two records of five fields read; the third fails.
    if (host.operationLog.back() == "readAt" && ++positionedReads > 10)
      raiseFailure(FailureKind::kIo, "C:\\SF\\SFFAREA.DAT: read: Input/output error");
  };
  EXPECT_EQ(run(), 3);
  ASSERT_FALSE(host.problems.empty());
  EXPECT_EQ(host.problems.back(),
            "kelvato2: the run stopped reading area 3 of 5; areas 3-5 were not processed");
}

// The failing number is one-based and must not exceed the count of whole areas, or no list's
// backup would be blocked.
struct StopCase {
  int areas;
  std::size_t cutRecordBytes;  // of one more record after the whole ones
  int failing;
  const char* line;
};

class CriticalStop : public RunTest, public ::testing::WithParamInterface<StopCase> {};

// One more line after the reason: where the run stopped and which areas it
// never reached, the count as the area file's size gives it.
TEST_P(CriticalStop, SaysWhereTheRunStoppedAndWhatItLeft) {
  const StopCase& c = GetParam();
  const std::string list = crlfLines({entryLine("A.ZIP", "1,000")});
  for (int area = 1; area <= c.areas; ++area) {
    addArea("Area", "C:\\A" + std::to_string(area) + "\\", list);
  }
  // With cutRecordBytes 0 this appends nothing. Otherwise the partial record follows the whole
  // ones and can change the total in the message, while the failing area stays the same.
  host.files[kAreaFile] += areaRecord("Cut", "C:\\CUT\\").substr(0, c.cutRecordBytes);
  host.unopenable.insert("C:\\A" + std::to_string(c.failing) + "\\sffiles.bak");
  EXPECT_EQ(run(), 3);
  ASSERT_GE(host.problems.size(), 2u);
  // rfind with position 0 can match only at the start, so this checks a prefix; the rest of the
  // reason is left open.
  EXPECT_EQ(host.problems[host.problems.size() - 2].rfind(
                "kelvato2: area " + std::to_string(c.failing) + ": ", 0),
            0u)
      << host.problems[host.problems.size() - 2];
  EXPECT_EQ(host.problems.back(), c.line);
}

INSTANTIATE_TEST_SUITE_P(
    Places, CriticalStop,
    ::testing::Values(
        StopCase{30, 0, 9,
                 "kelvato2: the run stopped at area 9 of 30; areas 10-30 were not processed"},
        StopCase{30, 0, 29,
                 "kelvato2: the run stopped at area 29 of 30; area 30 was not processed"},
        StopCase{30, 0, 30, "kelvato2: the run stopped at area 30, the last"},
        StopCase{1, 0, 1, "kelvato2: the run stopped at area 1, the last"},
        // A cut record counts while its display flag byte (offset 167) is there.
        StopCase{30, 168, 9,
                 "kelvato2: the run stopped at area 9 of 31; areas 10-31 were not processed"},
        StopCase{30, 167, 9,
                 "kelvato2: the run stopped at area 9 of 30; areas 10-30 were not processed"}));

// Exit status 4 belongs to the fast suite too: the portable and arm64
// checks leave out the real two-run cases.
TEST_F(RunTest, ABoardHeldByAnotherRunEndsWithStatus4AndTouchesNothing) {
  const std::string list = crlfLines({"banner", entryLine("A.ZIP", "1,000")});
  addArea("Tools", "C:\\T\\", list);
  host.boardLockedElsewhere = true;
  // A copy of every file, so the comparison after the run also catches a created or removed one.
  const auto before = host.files;
  EXPECT_EQ(run(), 4);
  EXPECT_EQ(host.files, before);
  EXPECT_TRUE(shows("KELVATO: another run is working on this board; nothing was touched.\n"))
      << output();
  EXPECT_EQ(host.problems,
            (std::vector<std::string>{
                "kelvato2: another run is working on this board; nothing was touched"}));
  EXPECT_FALSE(shows("Area #"));
}

// The status is 128 + 2 for the interrupt signal. The request is already pending when the run
// starts, and the list must come through byte for byte.
TEST_F(RunTest, InterruptionEndsWith128PlusTheSignal) {
  const std::string list = crlfLines({"banner", entryLine("A.ZIP", "1,000")});
  addArea("Tools", "C:\\T\\", list);
  host.stop = StopRequest::kInterrupt;
  EXPECT_EQ(run(), 130);
  EXPECT_TRUE(shows("KELVATO interrupted (signal 2)")) << output();
  EXPECT_EQ(host.files["C:\\T\\sffiles.bbs"], list);
}

// RunState starts with ErrorRoute::kNone, so a failure in the very first operation comes before a
// route is armed. The area file exists, which keeps the missing-file ending with status 2 out of
// the picture.
TEST_F(RunTest, AFailureWithNoRouteIsReportedOnOneLine) {
  host.files[kAreaFile] = "";
  host.failAtOperation = 1;  // the banner's clear
  EXPECT_EQ(run(), 3);
  EXPECT_TRUE(shows("KELVATO stopped: injected failure of terminal\n")) << output();
}

}  // namespace
}  // namespace kelvato
