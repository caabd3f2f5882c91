#include "run/run.h"

#include <gtest/gtest.h>

#include "run/exit_status.h"
#include "test_support/board_text.h"
#include "test_support/fake_host.h"

namespace kelvato {
namespace {

using testing::areaRecord;
using testing::crlfLines;
using testing::entryLine;
using testing::FakeHost;

constexpr const char* kAreaFile = "C:\\SF\\SFFAREA.DAT";

class RunTest : public ::testing::Test {
 protected:
  RunTest() { host.env["SFPATH"] = "C:\\SF"; }

  void addArea(const std::string& name, const std::string& path, std::string list = "",
               bool withList = true) {
    host.files[kAreaFile] += areaRecord(name, path);
    if (withList) host.files[path + "sffiles.bbs"] = std::move(list);
  }
  int run() { return runProgram(host); }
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

// After a skipped area the list-missing route stays armed: a failure while
// the next record is read names the skipped area and goes on with the one after.
TEST_F(RunTest, ListMissingStaysArmedAfterASkippedArea) {
  const std::string tools = crlfLines({entryLine("A.ZIP", "1,000")});
  addArea("Games", "C:\\G\\", "", false);
  addArea("Tools", "C:\\T\\", tools);
  FakeHost clean;
  clean.files = host.files;
  clean.env = host.env;
  runProgram(clean);
  // Opens: the existence test, the area file, Games' list; then the next record's reads.
  long opens = 0;
  long firstReadAfterSkip = 0;
  for (std::size_t i = 0; i < clean.operationLog.size() && !firstReadAfterSkip; ++i) {
    if (clean.operationLog[i] == "openForReading") ++opens;
    if (opens == 3 && clean.operationLog[i] == "readAt")
      firstReadAfterSkip = static_cast<long>(i) + 1;
  }
  ASSERT_GT(firstReadAfterSkip, 0);
  host.failAtOperation = firstReadAfterSkip;
  EXPECT_EQ(run(), kExitDone);
  const std::string screen = "SFFILES.BBS NOT FOUND For Area GamesFile may be missing,\n";
  const std::size_t first = output().find(screen);
  ASSERT_NE(first, std::string::npos) << output();
  EXPECT_NE(output().find(screen, first + 1), std::string::npos) << output();
  EXPECT_FALSE(shows("Tools")) << "the record whose read failed is passed over";
  EXPECT_EQ(host.files["C:\\T\\sffiles.bbs"], tools);
  EXPECT_TRUE(shows("Total file areas      :   1 \n"));
}

TEST_F(RunTest, InterruptionEndsWith128PlusTheSignal) {
  const std::string list = crlfLines({"banner", entryLine("A.ZIP", "1,000")});
  addArea("Tools", "C:\\T\\", list);
  host.signal = 2;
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
