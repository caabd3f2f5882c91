// The built programs over real boards in scratch directories: files and the
// plain output compared byte for byte.
#include <signal.h>

#include <gtest/gtest.h>

#include "program_run.h"
#include "scratch_board.h"
#include "test_support/board_text.h"

namespace kelvato::e2e {
namespace {

using support::areaRecord;
using support::crlfLines;
using support::entryLine;

const std::string kBig = entryLine("BIG.ZIP", "12,345", "Big file");
const std::string kHuge = entryLine("HUGE.ZIP", "1,234,567", "Huge file");
const std::string kSmall = entryLine("SMALL.TXT", "999", "Small file");
const std::string kMore = std::string(33, ' ') + "| more about it";

std::string rule(char left, char right) {
  return std::string(" ") + left + std::string(74, '\xC4') + right;
}

std::string frame(int column = 0, std::string_view text = "") {
  std::string line(77, ' ');
  line[1] = '\xBA';
  line[76] = '\xBA';
  if (column) line.replace(static_cast<std::size_t>(column - 1), text.size(), text);
  return line;
}

// The header of area 1 "Utilities" titled "MY BBS" with 3 files of 1,247,911 bytes.
std::string utilitiesHeader() {
  return crlfLines(
      {rule('\xD6', '\xB7'), frame(36, "MY BBS"), frame(26, "File Area # 1 - Utilities"),
       " \xBA    3 Files" + std::string(42, ' ') + "    1,247,911 Bytes  \xBA",
       rule('\xC7', '\xB6'),
       " \xBA Name          Size      Date  Description" + std::string(32, ' ') + "\xBA",
       rule('\xD3', '\xBD')});
}

// kelvato1 finds its module through PATH, where an install puts it too.
const std::string kPath = std::string(KELVATO_RT_DIR) + ":/usr/bin:/bin";

class ProgramTest : public ::testing::TestWithParam<std::string> {
 protected:
  ProgramResult run(std::vector<std::string> arguments = {"my", "bbs"}, int signal = 0,
                    int afterMs = 0) {
    ProgramRun how;
    how.program = GetParam();
    how.arguments = std::move(arguments);
    how.environment = {
        {"SFPATH", "C:\\SF"}, {"KELVATO_DRIVE_C", board.root().string()}, {"PATH", kPath}};
    how.directory = board.root().string();
    how.signal = signal;
    how.signalAfterMs = afterMs;
    return runProgram(how);
  }
  void areas(std::initializer_list<std::string> records) {
    std::string bytes;
    for (const auto& record : records) bytes += record;
    board.write("SF/SFFAREA.DAT", bytes);
  }

  ScratchBoard board;
};

const std::string kUtilitiesList = crlfLines({"Old banner", "", kSmall, kBig, kMore, kHuge});

TEST_P(ProgramTest, FirstAndSecondRunByteForByte) {
  areas({areaRecord("Utilities", "C:\\FILES\\UTIL\\")});
  board.write("FILES/UTIL/SFFILES.BBS", kUtilitiesList);
  ProgramResult first = run();
  ASSERT_EQ(first.status, 0) << first.output << first.errors;
  const std::string rewritten = utilitiesHeader() + crlfLines({kSmall, kBig, kMore, kHuge});
  EXPECT_EQ(board.read("FILES/UTIL/SFFILES.BBS"), rewritten);
  EXPECT_EQ(board.read("FILES/UTIL/sffiles.bak"), kUtilitiesList);
  EXPECT_FALSE(board.exists("FILES/UTIL/sffiles.bbs")) << "the existing name is kept";
  const std::string progress =
      "Area # 1 -  Utilities" + std::string(23, ' ') + "Files:   3   Bytes:    1,247,911\n";
  EXPECT_NE(
      first.output.find("Reading SFFAREA.DAT And Processing SFFILES.BBS(s)...\n\n" + progress +
                        "\nTotal file areas      :   1 \n"
                        "Total number Of Files :       3\n"
                        "Total Number Of Bytes :     1,247,911\n\n"),
      std::string::npos)
      << first.output;
  EXPECT_EQ(first.output.find('\x1B'), std::string::npos) << "plain output has no escapes";

  ProgramResult second = run();
  ASSERT_EQ(second.status, 0);
  EXPECT_EQ(board.read("FILES/UTIL/SFFILES.BBS"), rewritten);
  EXPECT_EQ(board.read("FILES/UTIL/sffiles.bak"), rewritten);
  EXPECT_EQ(second.output, first.output);
}

// Started with standard output closed, the console must not land in the
// files that would otherwise take its descriptor.
TEST_P(ProgramTest, ClosedStandardOutputKeepsTheConsoleOutOfTheFiles) {
  areas({areaRecord("Utilities", "C:\\FILES\\UTIL\\")});
  board.write("FILES/UTIL/SFFILES.BBS", kUtilitiesList);
  ProgramRun how;
  how.program = GetParam();
  how.arguments = {"my", "bbs"};
  how.environment = {
      {"SFPATH", "C:\\SF"}, {"KELVATO_DRIVE_C", board.root().string()}, {"PATH", kPath}};
  how.directory = board.root().string();
  how.closeStandardOutput = true;
  ProgramResult result = runProgram(how);
  EXPECT_EQ(result.status, 0) << result.errors;
  EXPECT_EQ(board.read("FILES/UTIL/SFFILES.BBS"),
            utilitiesHeader() + crlfLines({kSmall, kBig, kMore, kHuge}));
  EXPECT_EQ(board.read("FILES/UTIL/sffiles.bak"), kUtilitiesList);
}

TEST_P(ProgramTest, ListsWithoutEntriesAndDisplayLists) {
  areas({areaRecord("Empty", "C:\\E\\"), areaRecord("Banner", "C:\\B\\"),
         areaRecord("Shown", "C:\\IGNORED\\", 1)});
  board.write("E/SFFILES.BBS", "");
  const std::string banner = crlfLines({"Just a banner", "   no files yet"});
  board.write("B/SFFILES.BBS", banner);
  board.write("SF/DISPLAY/SFFILES.3", crlfLines({kBig}));
  ProgramResult result = run({});
  ASSERT_EQ(result.status, 0) << result.output;
  EXPECT_EQ(board.read("E/SFFILES.BBS"), "");
  EXPECT_EQ(board.read("B/SFFILES.BBS"), banner);
  EXPECT_EQ(board.read("B/sffiles.bak"), banner);
  EXPECT_EQ(board.read("SF/DISPLAY/SFFILES.BAK"), crlfLines({kBig}));
  const std::string shown = board.read("SF/DISPLAY/SFFILES.3");
  EXPECT_EQ(shown.substr(shown.size() - kBig.size() - 2), kBig + "\r\n");
  EXPECT_EQ(shown.substr(79, 79), frame() + "\r\n") << "no title";
  EXPECT_NE(result.output.find("Area # 3 -  Shown"), std::string::npos) << result.output;
  EXPECT_NE(result.output.find(std::string(44, ' ') + "C:\\SF\\DISPLAY\\SFFILES.3\n"),
            std::string::npos);
  EXPECT_EQ(result.output.find("Area # 1"), std::string::npos) << "no progress without entries";
}

TEST_P(ProgramTest, MissingListIsReportedAndSkipped) {
  areas({areaRecord("Games", "C:\\G\\"), areaRecord("Utilities", "C:\\FILES\\UTIL\\")});
  board.write("FILES/UTIL/SFFILES.BBS", kUtilitiesList);
  ProgramResult result = run();
  ASSERT_EQ(result.status, 0) << result.output;
  EXPECT_NE(result.output.find("\nSFFILES.BBS NOT FOUND For Area GamesFile may be missing,\n"
                               "or there may be a error in the setup.  Also, check for "
                               "sufficient FILES=??\n"
                               "statement in CONFIG.SYS.  Continuing to process with...\n"
                               "Area # 2 -  Utilities"),
            std::string::npos)
      << result.output;
  EXPECT_NE(result.output.find("Total file areas      :   2 \n"), std::string::npos);
}

TEST_P(ProgramTest, MissingAreaFileEndsWithStatus2AndCreatesNothing) {
  ProgramResult result = run();
  EXPECT_EQ(result.status, 2);
  EXPECT_NE(result.output.find("SFFAREA.DAT NOT FOUND!  Check setup or status of environment\n"
                               "variable SFPATH.  SFPATH should point to location of "
                               "SFFAREA.DAT,\n"),
            std::string::npos)
      << result.output;
  EXPECT_TRUE(std::filesystem::is_empty(board.root()));
}

TEST_P(ProgramTest, BackupThatCannotBeCreatedEndsWithStatus3) {
  areas({areaRecord("Utilities", "C:\\FILES\\UTIL\\")});
  board.write("FILES/UTIL/SFFILES.BBS", kUtilitiesList);
  std::filesystem::create_directories(board.root() / "FILES/UTIL/sffiles.bak");
  ProgramResult result = run();
  EXPECT_EQ(result.status, 3);
  EXPECT_NE(result.output.find("A critical ERROR has occured."), std::string::npos);
  EXPECT_EQ(board.read("FILES/UTIL/SFFILES.BBS"), kUtilitiesList);
}

TEST_P(ProgramTest, TitleThatCannotBePlacedLeavesTheListWhole) {
  areas({areaRecord("Utilities", "C:\\FILES\\UTIL\\")});
  board.write("FILES/UTIL/SFFILES.BBS", kUtilitiesList);
  ProgramResult result = run({std::string(77, 'T')});
  EXPECT_EQ(result.status, 3);
  EXPECT_EQ(board.read("FILES/UTIL/SFFILES.BBS"), kUtilitiesList);
  EXPECT_EQ(board.read("FILES/UTIL/sffiles.bak"), kUtilitiesList);
}

TEST_P(ProgramTest, InterruptedRunLeavesEveryListWhole) {
  areas({areaRecord("Utilities", "C:\\FILES\\UTIL\\")});
  board.write("FILES/UTIL/SFFILES.BBS", kUtilitiesList);
  ProgramResult result = run({}, SIGTERM, 500);  // lands in the closing pause
  EXPECT_EQ(result.status, 128 + SIGTERM) << result.output;
  EXPECT_NE(result.output.find("interrupted"), std::string::npos) << result.output;
  const std::string list = board.read("FILES/UTIL/SFFILES.BBS");
  EXPECT_TRUE(list == kUtilitiesList || list.find(utilitiesHeader().substr(0, 10)) == 0);
}

INSTANTIATE_TEST_SUITE_P(Programs, ProgramTest,
                         ::testing::Values(std::string(KELVATO1_PATH), std::string(KELVATO2_PATH)),
                         [](const auto& param) {
                           return std::filesystem::path(param.param).filename().string();
                         });

}  // namespace
}  // namespace kelvato::e2e
