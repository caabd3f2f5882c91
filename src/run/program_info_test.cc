/*
 * Checks the usage and version texts directly, then through whole runs on a fake host. The fixture
 * gives that host a board with one area and its list, so a run that went past the question would
 * leave traces in the operation log or the files. One test expects such traces to be absent, and
 * the other makes the console fail.
 */
#include "run/program_info.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "run/run.h"
#include "test_support/board_text.h"
#include "test_support/fake_host.h"

namespace kelvato {
namespace {

using support::areaRecord;
using support::crlfLines;
using support::entryLine;
using support::FakeHost;

// Lies in the directory that the fixture's area record names; the two have to change together.
constexpr const char* kList = "C:\\U\\sffiles.bbs";

TEST(ProgramInfo, VersionIsTheProjectsForEitherProgram) {
  EXPECT_EQ(infoText(InfoRequest::kVersion, "kelvato2"), "kelvato2 " KELVATO_VERSION "\n");
  EXPECT_EQ(infoText(InfoRequest::kVersion, "kelvato1"), "kelvato1 " KELVATO_VERSION "\n");
}

TEST(ProgramInfo, UsageNamesWhatAUserNeedsAndFitsTheConsole) {
  const std::string usage = infoText(InfoRequest::kUsage, "kelvato1");
  // Searching backwards from position 0 can match only at the start, so this is a prefix test.
  EXPECT_EQ(usage.rfind("Usage: kelvato1 ", 0), 0u) << usage;
  // The line break and spaces tie a status to the start of its row: "\n  1 " is not met by the row
  // of 128+n.
  for (std::string_view needed :
       {"SFPATH", "KELVATO_DRIVE_X", "KELVATO_DOSBOX_CONF", "KELVATO_HOLD", "KELVATO_RUN_AS",
        "NO_COLOR", "PATH", "man kelvato", "--dry-run", "\n  --  ", "--version", "\n  0 ", "\n  1 ",
        "\n  2 ", "\n  3 ", "\n  4 ", "\n  64 ", "\n  128+n "}) {
    EXPECT_NE(usage.find(needed), std::string::npos) << needed;
  }
  // The loop below measures only lines that end in a break, so an unended last line would go
  // unmeasured.
  ASSERT_EQ(usage.back(), '\n');
  for (std::size_t start = 0, end; (end = usage.find('\n', start)) != std::string::npos;
       start = end + 1) {
    EXPECT_LE(end - start, 79u) << usage.substr(start, end - start);
  }
}

class ProgramInfoRun : public ::testing::Test {
 protected:
  ProgramInfoRun() {
    host.env["SFPATH"] = "C:\\SF";
    host.files["C:\\SF\\SFFAREA.DAT"] = areaRecord("Utilities", "C:\\U\\");
    host.files[kList] = crlfLines({"banner", entryLine("A.ZIP", "1,234")});
  }

  FakeHost host;
};

// The answer is the whole run: no file is opened, nothing sounds or waits.
TEST_F(ProgramInfoRun, AnsweredWithoutAnyFileOperation) {
  for (const auto& [commandLine, request] :
       {std::pair{"--help", InfoRequest::kUsage}, std::pair{"-h", InfoRequest::kUsage},
        std::pair{"/?", InfoRequest::kUsage}, std::pair{"--version", InfoRequest::kVersion}}) {
    // A new host for each command line keeps output and logs from adding up, while the fixture's
    // host stays as the reference.
    FakeHost fresh;
    fresh.env = host.env;
    fresh.files = host.files;
    fresh.commandLine = commandLine;
    EXPECT_EQ(runProgram(fresh, "kelvato2"), 0) << commandLine;
    EXPECT_EQ(fresh.fakeTerminal().output, infoText(request, "kelvato2")) << commandLine;
    const auto other = std::find_if(fresh.operationLog.begin(), fresh.operationLog.end(),
                                    [](const std::string& op) { return op != "terminal"; });
    // The message is evaluated only when the check fails, so the end iterator is not dereferenced.
    EXPECT_TRUE(other == fresh.operationLog.end()) << commandLine << ": " << *other;
    EXPECT_EQ(fresh.files, host.files) << commandLine;
    EXPECT_TRUE(fresh.problems.empty()) << commandLine;
    EXPECT_TRUE(fresh.tones.empty() && fresh.sleeps.empty()) << commandLine;
  }
}

TEST_F(ProgramInfoRun, AConsoleThatCannotBeWrittenFailsWithTheReason) {
  host.commandLine = "--version";
  // Showing the version performs terminal operations only, so the first one to fail is the
  // console's.
  host.failAtOperation = 1;
  EXPECT_EQ(runProgram(host, "kelvato1"), 3);
  // Stops the test here if no line was reported, before the first one is read.
  ASSERT_EQ(host.problems.size(), 1u);
  EXPECT_EQ(host.problems[0].rfind("kelvato1: ", 0), 0u) << host.problems[0];
}

}  // namespace
}  // namespace kelvato
