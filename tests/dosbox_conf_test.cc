// The built programs over boards whose drives come from a DOSBox
// configuration, or from nowhere: what runs, what names itself on
// standard error, and the note for a list whose lines end in LF alone.
#include <gtest/gtest.h>

#include <filesystem>

#include "program_run.h"
#include "scratch_board.h"
#include "test_support/board_text.h"

namespace kelvato::e2e {
namespace {

using support::areaRecord;
using support::crlfLines;
using support::entryLine;

// KELVATO_RT_DIR stands first, so a command found there wins over one of the same name in the
// system directories.
const std::string kPath = std::string(KELVATO_RT_DIR) + ":/usr/bin:/bin";
const std::string kEntry = entryLine("BIG.ZIP", "12,345", "Big file");

std::string programName(const std::string& program) {
  return std::filesystem::path(program).filename().string();
}

// The parameter is the path of the program under test, so each test runs once for either program
// and expects the same files and messages from both.
class DosboxConfTest : public ::testing::TestWithParam<std::string> {
 protected:
  /// A run over the board with SFPATH C:\SF and `environment` besides.
  ProgramResult run(std::map<std::string, std::string> environment) {
    ProgramRun how;
    how.program = GetParam();
    how.arguments = {"my", "bbs"};
    how.environment = std::move(environment);
    // emplace leaves an existing key alone, so a test that passes its own SFPATH or PATH keeps it.
    how.environment.emplace("SFPATH", "C:\\SF");
    how.environment.emplace("PATH", kPath);
    how.directory = board.root().string();
    return runProgram(how);
  }
  /// Writes the configuration with `autoexec` as its [autoexec] section,
  /// between two sections as DOSBox writes them; its host path.
  std::string configuration(const std::string& autoexec) {
    board.write("dosbox.conf", "[sdl]\r\nfullscreen=false\r\n\r\n[autoexec]\r\n" + autoexec +
                                   "\r\n[serial]\r\nserial1=modem\r\n");
    return (board.root() / "dosbox.conf").string();
  }
  std::string at(const std::string& relative) const { return (board.root() / relative).string(); }
  /// The line a program writes to standard error for `text`.
  std::string errorLine(const std::string& text) const {
    return programName(GetParam()) + ": " + text + "\n";
  }
  // A list the program has rewritten begins with a blank and the byte D6. The lists these tests
  // write begin with a banner or an entry, so this start tells the two apart.
  bool rewritten(const std::string& relative) const {
    return board.read(relative).starts_with(" \xD6");
  }

  ScratchBoard board;
};

// Only KELVATO_DOSBOX_CONF: a quoted directory with a blank, a letter in
// capitals, options, "~", and two display areas, which share one backup.
TEST_P(DosboxConfTest, ABoardMappedOnlyByItsConfiguration) {
  // The two areas without a directory have their lists in SF/DISPLAY, with the area's number as
  // the extension: the third is SFFILES.3, the fourth SFFILES.4.
  board.write("my bbs/SF/SFFAREA.DAT", areaRecord("Utilities", "C:\\FILES\\UTIL\\") +
                                           areaRecord("Games", "E:\\GAMES\\") +
                                           areaRecord("New", "", 1) + areaRecord("Top", "", 1));
  board.write("my bbs/FILES/UTIL/SFFILES.BBS", crlfLines({"banner", kEntry}));
  board.write("home/files/GAMES/SFFILES.BBS", crlfLines({kEntry}));
  board.write("my bbs/SF/DISPLAY/SFFILES.3", crlfLines({"new", kEntry}));
  board.write("my bbs/SF/DISPLAY/SFFILES.4", crlfLines({"top", kEntry}));
  const std::string conf = configuration("@echo off\r\nMOUNT C \"" + at("my bbs") +
                                         "\" -freesize 1000\r\nmount e ~/files -t dir\r\nc:\r\n");
  const ProgramResult result = run({{"KELVATO_DOSBOX_CONF", conf}, {"HOME", at("home")}});
  EXPECT_EQ(result.status, 0) << result.output << result.errors;
  EXPECT_EQ(result.errors, "");
  EXPECT_TRUE(rewritten("my bbs/FILES/UTIL/SFFILES.BBS"));
  EXPECT_TRUE(rewritten("home/files/GAMES/SFFILES.BBS"));
  EXPECT_TRUE(rewritten("my bbs/SF/DISPLAY/SFFILES.4"));
  // Both display lists back up to SFFILES.BAK. Area 4 comes after area 3, so its old content is
  // what remains.
  EXPECT_EQ(board.read("my bbs/SF/DISPLAY/SFFILES.BAK"), crlfLines({"top", kEntry}))
      << "the last display area's list";
}

TEST_P(DosboxConfTest, AVariableWinsOverTheConfiguration) {
  board.write("right/SF/SFFAREA.DAT", areaRecord("Utilities", "C:\\FILES\\"));
  board.write("right/FILES/SFFILES.BBS", crlfLines({kEntry}));
  // The wrong board is as complete as the right one. A program that followed the configuration
  // would therefore run without complaint and be caught by the rewritten list.
  board.write("wrong/SF/SFFAREA.DAT", areaRecord("Utilities", "C:\\FILES\\"));
  board.write("wrong/FILES/SFFILES.BBS", crlfLines({kEntry}));
  const std::string conf = configuration("mount c " + at("wrong"));
  const ProgramResult result =
      run({{"KELVATO_DOSBOX_CONF", conf}, {"KELVATO_DRIVE_C", at("right")}});
  EXPECT_EQ(result.status, 0) << result.output << result.errors;
  EXPECT_TRUE(rewritten("right/FILES/SFFILES.BBS"));
  EXPECT_EQ(board.read("wrong/FILES/SFFILES.BBS"), crlfLines({kEntry}));
}

// Exit 2 before any screen, one line naming the file, the line and what is wrong.
TEST_P(DosboxConfTest, AConfigurationThatCannotBeUsedStopsBeforeAnyScreen) {
  board.write("SF/SFFAREA.DAT", areaRecord("Utilities", "C:\\FILES\\"));
  board.write("FILES/SFFILES.BBS", crlfLines({kEntry}));
  const std::string conf = configuration("mount c " + at("") + "\r\nmount d bbs/d");
  ProgramResult result = run({{"KELVATO_DOSBOX_CONF", conf}});
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.output, "");
  EXPECT_EQ(result.errors,
            errorLine(conf + ":6: mount d bbs/d: \"bbs/d\" is relative, so it depends on "
                             "where DOSBox was started; write it from the root"));
  EXPECT_EQ(board.read("FILES/SFFILES.BBS"), crlfLines({kEntry}));

  // A configuration that cannot be opened has no line to name, so the message gives the variable,
  // the path and the system's reason instead.
  result = run({{"KELVATO_DOSBOX_CONF", at("missing.conf")}});
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.output, "");
  EXPECT_EQ(result.errors, errorLine("KELVATO_DOSBOX_CONF (" + at("missing.conf") +
                                     "): open: No such file or directory"));
}

TEST_P(DosboxConfTest, SfpathOnAnUnmappedDriveSaysSo) {
  const ProgramResult result = run({});
  EXPECT_EQ(result.status, 2);
  // Unlike an unusable configuration, this is found once output has begun: the screen shows the
  // board's own message, and standard error adds the drive as the cause.
  EXPECT_NE(result.output.find("SFFAREA.DAT NOT FOUND!"), std::string::npos) << result.output;
  EXPECT_EQ(result.errors,
            errorLine("C:\\SF\\SFFAREA.DAT: open: drive C: is not mapped (set KELVATO_DRIVE_C or "
                      "KELVATO_DOSBOX_CONF)"));
}

TEST_P(DosboxConfTest, AnAreaOnAnUnmappedDriveSaysSo) {
  board.write("SF/SFFAREA.DAT", areaRecord("Games", "E:\\GAMES\\"));
  const ProgramResult result = run({{"KELVATO_DRIVE_C", at("")}});
  // An area that cannot be reached is skipped and the run still succeeds, whereas a missing
  // SFFAREA.DAT ends it with status 2.
  EXPECT_EQ(result.status, 0);
  EXPECT_NE(result.output.find("SFFILES.BBS NOT FOUND For Area Games"), std::string::npos);
  EXPECT_EQ(result.errors,
            errorLine("area 1: E:\\GAMES\\sffiles.bbs: open: drive E: is not mapped (set "
                      "KELVATO_DRIVE_E or KELVATO_DOSBOX_CONF); area skipped"));
}

TEST_P(DosboxConfTest, AnAreaOnADriveTheConfigurationDoesNotMapSaysWhy) {
  board.write("SF/SFFAREA.DAT", areaRecord("Games", "E:\\GAMES\\") + areaRecord("CD", "D:\\"));
  const std::string conf =
      configuration("mount c " + at("") + "\r\nimgmount d " + at("cd.iso") + " -t iso");
  const ProgramResult result = run({{"KELVATO_DOSBOX_CONF", conf}});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(
      result.errors,
      errorLine("area 1: E:\\GAMES\\sffiles.bbs: open: drive E: is not mapped (set "
                "KELVATO_DRIVE_E, or mount it in the [autoexec] section of " +
                conf + "); area skipped") +
          errorLine("area 2: D:\\sffiles.bbs: open: drive D: is a disk image (imgmount at " + conf +
                    ":6), whose files cannot be reached (set KELVATO_DRIVE_D to a "
                    "directory that holds them); area skipped"));
}

TEST_P(DosboxConfTest, AListWithLfEndingsAloneIsToldOf) {
  board.write("SF/SFFAREA.DAT", areaRecord("Unix", "C:\\U\\") + areaRecord("Dos", "C:\\D\\"));
  // The first area's list has LF endings and the second's CRLF. One run thus shows that the note
  // names area 1 alone and that the area after it is still processed.
  const std::string lfList = "banner\n" + kEntry + "\n" + kEntry + "\n";
  board.write("U/SFFILES.BBS", lfList);
  board.write("D/SFFILES.BBS", crlfLines({"banner", kEntry}));
  const ProgramResult result = run({{"KELVATO_DRIVE_C", at("")}});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.errors, errorLine("area 1: its lines end in LF alone; the board reads such a "
                                     "list as one line"));
  // Read as a single line, the list gives the program nothing to rewrite, so its bytes must come
  // back unchanged; the note is the one sign of why.
  EXPECT_EQ(board.read("U/SFFILES.BBS"), lfList) << "the board's reading stays";
  EXPECT_TRUE(rewritten("D/SFFILES.BBS"));
}

// The program's file name becomes part of the test name. GoogleTest accepts letters, digits and
// underscores there and needs the names to be unique, so the two programs' file names must keep to
// that.
INSTANTIATE_TEST_SUITE_P(Programs, DosboxConfTest,
                         ::testing::Values(std::string(KELVATO1_PATH), std::string(KELVATO2_PATH)),
                         [](const auto& param) { return programName(param.param); });

}  // namespace
}  // namespace kelvato::e2e
