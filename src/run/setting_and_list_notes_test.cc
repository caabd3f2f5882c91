// What the run tells the error stream of a drive map that cannot be used,
// and of a list that reads otherwise than its author meant.
#include <gtest/gtest.h>

#include "run/run.h"
#include "test_support/board_text.h"
#include "test_support/fake_host.h"

namespace kelvato {
namespace {

using support::areaRecord;
using support::crlfLines;
using support::entryLine;
using support::FakeHost;

constexpr const char* kAreaFile = "C:\\SF\\SFFAREA.DAT";
constexpr const char* kList = "C:\\T\\sffiles.bbs";
// The fixture writes one area record, hence "area 1". The whole string is compared, so a change to
// the program's wording has to be made here too.
constexpr const char* kLfNote =
    "kelvato2: area 1: its lines end in LF alone; the board reads such a list as one line";

// Gives each test a board with one area but no list; a test that needs the list puts its own bytes
// under kList before run().
class NotesTest : public ::testing::Test {
 protected:
  NotesTest() {
    host.env["SFPATH"] = "C:\\SF";
    host.files[kAreaFile] = areaRecord("Tools", "C:\\T\\");
  }
  int run() { return runProgram(host, "kelvato2"); }

  FakeHost host;
};

TEST_F(NotesTest, ADriveMapThatCannotBeUsedEndsTheRunBeforeAnyScreen) {
  host.settingsProblem = "/etc/dosbox.conf:12: mount c bbs: \"bbs\" is relative";
  host.files[kList] = crlfLines({entryLine("A.ZIP", "1,000")});
  // Copied before the run so that the last check covers names and contents alike: a file created,
  // removed or rewritten would make the maps differ.
  const auto before = host.files;
  EXPECT_EQ(run(), 2);
  EXPECT_EQ(host.fakeTerminal().output, "");
  EXPECT_TRUE(host.tones.empty());
  EXPECT_EQ(host.problems, std::vector<std::string>{
                               "kelvato2: /etc/dosbox.conf:12: mount c bbs: \"bbs\" is relative"});
  EXPECT_EQ(host.files, before);
}

// What the host found in its settings (a misspelt variable) is told first,
// as the run's own, before the line of a map that cannot be used too.
TEST_F(NotesTest, TheHostsNoticesOfItsSettingsComeBeforeTheRun) {
  const std::string notice = "KELVATO_HOLDS is none of this program's variables and is ignored";
  host.files[kList] = crlfLines({entryLine("A.ZIP", "1,000")});
  host.notices.push_back(notice);
  EXPECT_EQ(run(), 0);
  ASSERT_FALSE(host.problems.empty());
  EXPECT_EQ(host.problems[0], "kelvato2: " + notice);

  host.problems.clear();
  // The same host runs again. The notice is expected once below although it was pushed for both
  // runs, so one told in the first run must not be told again.
  host.notices.push_back(notice);
  host.settingsProblem = "/etc/dosbox.conf:12: mount c bbs: \"bbs\" is relative";
  EXPECT_EQ(run(), 2);
  EXPECT_EQ(host.problems, (std::vector<std::string>{
                               "kelvato2: " + notice,
                               "kelvato2: /etc/dosbox.conf:12: mount c bbs: \"bbs\" is relative"}));
}

// The same settingsProblem gives exit code 2 in the first test; with --help the code is 0 and the
// problem is not told at all.
TEST_F(NotesTest, TheUsageIsShownWhateverTheDriveMap) {
  host.settingsProblem = "/etc/dosbox.conf:12: mount c bbs: \"bbs\" is relative";
  host.commandLine = "--help";
  EXPECT_EQ(run(), 0);
  EXPECT_NE(host.fakeTerminal().output.find("Usage: kelvato2"), std::string::npos);
  EXPECT_TRUE(host.problems.empty());
}

TEST_F(NotesTest, AListThatReadsAsOneLineForItsLfEndingsIsToldOf) {
  const std::string entry = entryLine("A.ZIP", "1,000");
  struct Case {
    const char* what;
    std::string list;
    // The note is expected when LFs stand inside what reads as a single line. A CR LF at the very
    // end or after the Ctrl-Z (\x1A) does not change that; one in the middle does. The cases
    // without any LF expect no note.
    bool told;
  } cases[] = {
      {"LF endings alone", "Old banner\n" + entry + "\n" + entry + "\n", true},
      {"LF endings, the first line an entry", entry + "\n" + entry + "\n", true},
      {"LF endings, then a CR LF at the end", "Old banner\n" + entry + "\r\n", true},
      {"LF endings up to a Ctrl-Z", "Old banner\n" + entry + "\n\x1A\r\n" + entry + "\r\n", true},
      {"CR LF endings", crlfLines({"Old banner", entry}), false},
      {"CR endings", "Old banner\r" + entry + "\r", false},
      {"some lines with LF alone, some with CR LF", "Old\nbanner\r\n" + entry + "\n\r\n", false},
      {"one line without an LF", entry, false},
      {"an empty list", "", false},
  };
  // One host serves all cases, so the earlier problems are cleared and the list is written anew.
  // Told or not, the run gives 0: the note is no failure.
  for (const Case& c : cases) {
    host.problems.clear();
    host.files[kList] = c.list;
    EXPECT_EQ(run(), 0) << c.what;
    const std::vector<std::string> expected =
        c.told ? std::vector<std::string>{kLfNote} : std::vector<std::string>{};
    EXPECT_EQ(host.problems, expected) << c.what;
  }
}

}  // namespace
}  // namespace kelvato
