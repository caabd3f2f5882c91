#include "run/run.h"

#include <gtest/gtest.h>

#include "base/exit_status.h"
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

class RunTest : public ::testing::Test {
 protected:
  RunTest() { host.env["SFPATH"] = "C:\\SF"; }

  void addArea(const std::string& name, const std::string& path, std::string list = "",
               bool withList = true) {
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
  EXPECT_EQ(run(), kExitDone);
  EXPECT_TRUE(shows("Total file areas      :   0 \n")) << output();
  EXPECT_TRUE(shows("Total number Of Files :       0\n"));
  EXPECT_TRUE(shows("Total Number Of Bytes :             0\n"));
}

TEST_F(RunTest, LastAreaCountsAreInTheTotalsInSinglePrecision) {
  addArea("One", "C:\\A\\", crlfLines({entryLine("A", "8,388,608"), entryLine("B", "8,388,608")}));
  addArea("Two", "C:\\B\\", crlfLines({entryLine("C.ZIP", "1,001")}));
  EXPECT_EQ(run(), kExitDone);
  EXPECT_TRUE(shows("Total file areas      :   2 \n")) << output();
  EXPECT_TRUE(shows("Total number Of Files :       3\n"));
  EXPECT_TRUE(shows("Total Number Of Bytes :    16,778,216\n"));
}

TEST_F(RunTest, MissingListsAreSkippedAndStillNumbered) {
  addArea("Games", "C:\\G\\", "", false);
  addArea("Tools", "C:\\T\\", "", false);
  EXPECT_EQ(run(), kExitDone);
  EXPECT_TRUE(shows("SFFILES.BBS NOT FOUND For Area GamesFile may be missing,\n")) << output();
  EXPECT_TRUE(shows("SFFILES.BBS NOT FOUND For Area ToolsFile may be missing,\n"));
  EXPECT_TRUE(shows("Total file areas      :   2 \n"));
  EXPECT_TRUE(shows("Total number Of Files :       0\n"));
  EXPECT_EQ(host.tones.size(), 2u * 2 + 1) << "beep and click per screen, a click at the end";
}

TEST_F(RunTest, MissingAreaFileEndsWithItsScreenAndTouchesNothing) {
  EXPECT_EQ(run(), kExitConfigMissing);
  EXPECT_TRUE(shows("SFFAREA.DAT NOT FOUND!  Check setup or status of environment\n")) << output();
  EXPECT_TRUE(shows("should have the line \"SET SFPATH=C:\\SF\" or equivalent.\n"));
  EXPECT_TRUE(host.files.empty() || (host.files.size() == 1 && host.files.count(kAreaFile) == 0));
  EXPECT_FALSE(shows("Total file areas"));
}

TEST_F(RunTest, CriticalFailureEndsTheRunWithStatus3) {
  addArea("Tools", "C:\\T\\", crlfLines({entryLine("A.ZIP", "1,000")}));
  host.unopenable.insert("C:\\T\\sffiles.bak");
  EXPECT_EQ(run(), kExitFailed);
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
  EXPECT_EQ(run(), kExitFailed);
  EXPECT_LE(positionedReads, 21) << "no second try at a record after the failure";
  const std::string skipped = "SFFILES.BBS NOT FOUND For Area Gone";
  const std::size_t first = output().find(skipped);
  ASSERT_NE(first, std::string::npos) << output();
  EXPECT_EQ(output().find(skipped, first + 1), std::string::npos) << "shown once";
  EXPECT_TRUE(shows("A critical ERROR has occured.")) << output();
  for (const char* path : {"C:\\A1\\sffiles.bbs", "C:\\A2\\sffiles.bbs", "C:\\A3\\sffiles.bbs"}) {
    EXPECT_NE(host.files[path].find(entryLine("A.ZIP", "1,000")), std::string::npos) << path;
  }
  ASSERT_FALSE(host.problems.empty());
  EXPECT_EQ(host.problems.back(), "kelvato2: C:\\SF\\SFFAREA.DAT: read: Input/output error");
}

TEST_F(RunTest, InterruptionEndsWith128PlusTheSignal) {
  const std::string list = crlfLines({"banner", entryLine("A.ZIP", "1,000")});
  addArea("Tools", "C:\\T\\", list);
  host.stop = StopRequest::kInterrupt;
  EXPECT_EQ(run(), 130);
  EXPECT_TRUE(shows("KELVATO interrupted (signal 2)")) << output();
  EXPECT_EQ(host.files["C:\\T\\sffiles.bbs"], list);
}

TEST_F(RunTest, AFailureWithNoRouteIsReportedOnOneLine) {
  host.files[kAreaFile] = "";
  host.failAtOperation = 1;  // the banner's clear
  EXPECT_EQ(run(), kExitFailed);
  EXPECT_TRUE(shows("KELVATO stopped: injected failure of terminal\n")) << output();
}

}  // namespace
}  // namespace kelvato
