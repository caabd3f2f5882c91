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

class DosboxConfTest : public ::testing::TestWithParam<std::string> {
 protected:
  /// A run over the board with SFPATH C:\SF and `environment` besides.
  ProgramResult run(std::map<std::string, std::string> environment) {
    environment.emplace("SFPATH", "C:\\SF");
    return runIn(std::move(environment), board.root().string());
  }
  /// A run in host directory `directory` with `environment` alone (and PATH).
  ProgramResult runIn(std::map<std::string, std::string> environment,
                      const std::string& directory) {
    ProgramRun how;
    how.program = GetParam();
    how.arguments = {"my", "bbs"};
    how.environment = std::move(environment);
    how.environment.emplace("PATH", kPath);
    how.directory = directory;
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
  EXPECT_NE(result.output.find("SFFAREA.DAT NOT FOUND!"), std::string::npos) << result.output;
  EXPECT_EQ(result.errors,
            errorLine("C:\\SF\\SFFAREA.DAT: open: drive C: is not mapped (set KELVATO_DRIVE_C or "
                      "KELVATO_DOSBOX_CONF); SFPATH is C:\\SF, from the environment"));
}

TEST_P(DosboxConfTest, AnAreaOnAnUnmappedDriveSaysSo) {
  board.write("SF/SFFAREA.DAT", areaRecord("Games", "E:\\GAMES\\"));
  const ProgramResult result = run({{"KELVATO_DRIVE_C", at("")}});
  EXPECT_EQ(result.status, 0);
  EXPECT_NE(result.output.find("SFFILES.BBS NOT FOUND For Area Games"), std::string::npos);
  EXPECT_EQ(result.errors,
            errorLine("area 1: E:\\GAMES\\sffiles.bbs: open: drive E: is not mapped (set "
                      "KELVATO_DRIVE_E or KELVATO_DOSBOX_CONF); SFPATH is C:\\SF, from the "
                      "environment; area skipped"));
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
                conf + "); SFPATH is C:\\SF, from the environment; area skipped") +
          errorLine("area 2: D:\\sffiles.bbs: open: drive D: is a disk image (imgmount at " + conf +
                    ":6), whose files cannot be reached (set KELVATO_DRIVE_D to a "
                    "directory that holds them); SFPATH is C:\\SF, from the environment; area "
                    "skipped"));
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

// The board's [autoexec] sets SFPATH and leaves the board in C:\SF: run
// from anywhere without SFPATH, the program takes both as the board does,
// a relative area path included; what the [autoexec] does after the
// board's own line does not count. The environment's SFPATH wins.
TEST_P(DosboxConfTest, SfpathAndTheCurrentDirectoryComeFromTheAutoexec) {
  const std::string list = crlfLines({"banner", kEntry});
  board.write("c/SF/SFFAREA.DAT", areaRecord("Here", "FILES\\") + areaRecord("Root", "\\UTIL\\"));
  board.write("c/SF/FILES/SFFILES.BBS", list);
  board.write("c/UTIL/SFFILES.BBS", list);
  // Where the line after the board's would leave it: an area with no list.
  board.write("c/OTHER/SFFAREA.DAT", areaRecord("Other", "FILES\\"));
  board.write("elsewhere/.keep", "");
  struct Case {
    const char* what;
    std::string autoexec;
    std::map<std::string, std::string> environment;
  } cases[] = {
      {"SET SFPATH and cd",
       "mount c " + at("c") +
           "\r\nSET SFPATH=C:\\SF\r\nc:\r\ncd \\SF\r\n"
           "call SF.BAT\r\ncd \\OTHER\r\nexit",
       {}},
      {"no SFPATH: the current directory", "mount c " + at("c") + "\r\nc:\r\ncd\\sf\r\nsf", {}},
      {"SFPATH set empty: the configuration's",
       "mount c " + at("c") + "\r\nset sfpath=C:\\SF\r\nC:\r\nchdir SF",
       {{"SFPATH", ""}}},
      {"SFPATH of the environment",
       "mount c " + at("c") + "\r\nSET SFPATH=C:\\OTHER\r\nc:\r\ncd SF",
       {{"SFPATH", "C:\\SF"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const char* name : {"c/SF/FILES/SFFILES.BBS", "c/UTIL/SFFILES.BBS"})
      board.write(name, list);
    std::map<std::string, std::string> environment = c.environment;
    environment.emplace("KELVATO_DOSBOX_CONF", configuration(c.autoexec));
    const ProgramResult result = runIn(environment, at("elsewhere"));
    EXPECT_EQ(result.status, 0) << result.output << result.errors;
    EXPECT_EQ(result.errors, "");
    EXPECT_TRUE(rewritten("c/SF/FILES/SFFILES.BBS"));
    EXPECT_TRUE(rewritten("c/UTIL/SFFILES.BBS"));
  }
}

// Each reason for a file that is not there names the host directory it
// was looked in, what a relative path was taken from, and where SFPATH
// came from.
TEST_P(DosboxConfTest, EveryNotFoundReasonSaysWhereItLookedAndWhereSfpathCameFrom) {
  board.write("c/SF/SFFAREA.DAT", areaRecord("Gone", "FILES\\") + areaRecord("Away", "C:\\AWAY\\"));
  board.write("elsewhere/.keep", "");
  const std::string conf = configuration("mount c " + at("c") + "\r\nc:\r\ncd \\SF\r\nsf");
  const std::string withSfpath = at("with-sfpath.conf");
  board.write("with-sfpath.conf", "[autoexec]\nmount c " + at("c") + "\nSET SFPATH=C:\\BBS\n");
  struct Case {
    const char* what;
    std::map<std::string, std::string> environment;
    std::string errors;
  } cases[] = {
      {"no configuration, no SFPATH",
       {},
       errorLine("SFFAREA.DAT (SFFAREA.DAT): open: No such file or directory; looked in " +
                 at("elsewhere") + ", the current directory; SFPATH is unset")},
      {"SFPATH from the configuration",
       {{"KELVATO_DOSBOX_CONF", withSfpath}},
       errorLine("C:\\BBS\\SFFAREA.DAT (" + at("c") +
                 "/BBS/SFFAREA.DAT): open: No such file or directory; looked in " + at("c") +
                 "/BBS; SFPATH is C:\\BBS, from SET SFPATH at " + withSfpath + ":3")},
      {"SFPATH from the environment",
       {{"KELVATO_DOSBOX_CONF", conf}, {"SFPATH", "C:\\NO"}},
       errorLine("C:\\NO\\SFFAREA.DAT (" + at("c") +
                 "/NO/SFFAREA.DAT): open: No such file or directory; looked in " + at("c") +
                 "/NO; SFPATH is C:\\NO, from the environment")},
      {"relative paths from where the [autoexec] leaves the board",
       {{"KELVATO_DOSBOX_CONF", conf}},
       errorLine("area 1: FILES\\sffiles.bbs (" + at("c") +
                 "/SF/FILES/SFFILES.BBS): open: No such file or directory; looked in " + at("c") +
                 "/SF/FILES, relative to C:\\SF, where the [autoexec] of " + conf +
                 " (line 7) leaves the board; SFPATH is unset; area skipped") +
           errorLine("area 2: C:\\AWAY\\sffiles.bbs (" + at("c") +
                     "/AWAY/SFFILES.BBS): open: No such file or directory; looked in " + at("c") +
                     "/AWAY; SFPATH is unset; area skipped")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ProgramResult result = runIn(c.environment, at("elsewhere"));
    EXPECT_EQ(result.errors, c.errors);
  }
}

// Without a configuration, a relative area path is the current directory's.
TEST_P(DosboxConfTest, ARelativeAreaPathWithoutAConfigurationSaysSo) {
  board.write("SF/SFFAREA.DAT", areaRecord("Gone", "FILES\\"));
  const ProgramResult result = runIn({{"SFPATH", "C:\\SF"}, {"KELVATO_DRIVE_C", at("")}}, at("SF"));
  EXPECT_EQ(result.errors,
            errorLine("area 1: FILES\\sffiles.bbs (FILES/sffiles.bbs): open: No such file or "
                      "directory; looked in " +
                      at("SF") + "/FILES, relative to the current directory " + at("SF") +
                      "; SFPATH is C:\\SF, from the environment; area skipped"));
}

// A set variable of the program's kind that is none of its own: one line
// each, naming the nearest, and the run goes on.
TEST_P(DosboxConfTest, AMisspeltVariableIsNamedWithTheNearestKnownOne) {
  board.write("SF/SFFAREA.DAT", areaRecord("Utilities", "C:\\FILES\\"));
  board.write("FILES/SFFILES.BBS", crlfLines({kEntry}));
  const ProgramResult result = run({{"KELVATO_DRIVE_C", at("")},
                                    {"KELVATO_DOSBOX_CFG", at("dosbox.conf")},
                                    {"KELVATO_DRIVEC", at("")},
                                    {"KELVATO_DRIVE_c", at("")}});
  EXPECT_EQ(result.status, 0);
  const std::string ignored =
      " is none of this program's variables and is ignored; the nearest is ";
  EXPECT_EQ(result.errors, errorLine("KELVATO_DOSBOX_CFG" + ignored + "KELVATO_DOSBOX_CONF") +
                               errorLine("KELVATO_DRIVEC" + ignored + "KELVATO_DRIVE_C") +
                               errorLine("KELVATO_DRIVE_c" + ignored + "KELVATO_DRIVE_C"));
  EXPECT_TRUE(rewritten("FILES/SFFILES.BBS"));
}

// A drive's directory is the file system's to resolve: "/x/../board"
// without an /x leads nowhere, and SFFAREA.DAT on it is missing (status
// 2), never found by tidying the path first.
TEST_P(DosboxConfTest, ADriveDirectoryThroughAMissingOneLeadsNowhere) {
  board.write("SF/SFFAREA.DAT", areaRecord("Utilities", "C:\\FILES\\"));
  board.write("FILES/SFFILES.BBS", crlfLines({kEntry}));
  // As text, the board's own directory.
  const std::string through = at("missing") + "/..";
  const std::string conf = configuration("mount c " + through);
  struct Case {
    std::map<std::string, std::string> environment;
    std::string from;
  } cases[] = {
      {{{"KELVATO_DRIVE_C", through}}, "KELVATO_DRIVE_C"},
      {{{"KELVATO_DOSBOX_CONF", conf}}, "mount at " + conf + ":5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.from);
    const ProgramResult result = run(c.environment);
    EXPECT_EQ(result.status, 2) << result.errors;
    EXPECT_NE(result.output.find("SFFAREA.DAT NOT FOUND!"), std::string::npos);
    EXPECT_EQ(result.errors,
              errorLine("C:\\SF\\SFFAREA.DAT: open: drive C: is " + through + " (" + c.from +
                        "), which cannot be reached: No such file or directory; SFPATH is C:\\SF, "
                        "from the environment"));
    EXPECT_EQ(board.read("FILES/SFFILES.BBS"), crlfLines({kEntry}));
  }
}

// KELVATO_DOSBOX_CONF names every configuration DOSBox is given, in the
// order of its -conf options, ":" between them as in PATH: their
// [autoexec] sections run as one, so the first file's mount stays and
// the last file's SET SFPATH and cd count; a file that cannot be read or
// used is named.
TEST_P(DosboxConfTest, SeveralConfigurationsAreReadInTurn) {
  board.write("c/SF/SFFAREA.DAT", areaRecord("Here", "FILES\\") + areaRecord("Games", "D:\\"));
  board.write("c/SF/FILES/SFFILES.BBS", crlfLines({"banner", kEntry}));
  board.write("d/SFFILES.BBS", crlfLines({kEntry}));
  board.write("wrong/SF/SFFAREA.DAT", areaRecord("Wrong", "C:\\"));
  board.write("elsewhere/.keep", "");
  board.write("first.conf", "[autoexec]\r\nmount c " + at("c") + "\r\n");
  board.write("second.conf", "[sdl]\r\nfullscreen=false\r\n[autoexec]\r\nmount c " + at("wrong") +
                                 "\r\nmount d " + at("d") +
                                 "\r\nSET SFPATH=C:\\SF\r\nc:\r\ncd \\SF\r\nsf\r\n");
  ProgramResult result =
      runIn({{"KELVATO_DOSBOX_CONF", at("first.conf") + "::" + at("second.conf") + ":"}},
            at("elsewhere"));
  EXPECT_EQ(result.status, 0) << result.output << result.errors;
  EXPECT_EQ(result.errors, "");
  EXPECT_TRUE(rewritten("c/SF/FILES/SFFILES.BBS"));
  EXPECT_TRUE(rewritten("d/SFFILES.BBS"));

  result = runIn({{"KELVATO_DOSBOX_CONF", at("first.conf") + ":" + at("missing.conf")}},
                 at("elsewhere"));
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.errors, errorLine("KELVATO_DOSBOX_CONF (" + at("missing.conf") +
                                     "): open: No such file or directory"));
  board.write("third.conf", "[autoexec]\nmount e files\n");
  result =
      runIn({{"KELVATO_DOSBOX_CONF", at("first.conf") + ":" + at("third.conf")}}, at("elsewhere"));
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.errors,
            errorLine(at("third.conf") + ":2: mount e files: \"files\" is relative, so it depends "
                                         "on where DOSBox was started; write it from the root"));
}

// A NUL byte would cut the line where DOSBox reads it: the line is named
// instead, with the NUL shown, and nothing is touched.
TEST_P(DosboxConfTest, ANulByteInALineIsNamed) {
  board.write("SF/SFFAREA.DAT", areaRecord("Utilities", "C:\\FILES\\"));
  board.write("FILES/SFFILES.BBS", crlfLines({kEntry}));
  const std::string conf = configuration("mount c " + at("") + std::string("\0/x", 3));
  const ProgramResult result = run({{"KELVATO_DOSBOX_CONF", conf}});
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.output, "");
  EXPECT_EQ(result.errors, errorLine(conf + ":5: mount c " + at("") +
                                     "\\0/x: a NUL byte, which no line of a DOSBox "
                                     "configuration holds"));
}

// The program's file name becomes part of the test name. GoogleTest accepts letters, digits and
// underscores there and needs the names to be unique, so the two programs' file names must keep to
// that.
INSTANTIATE_TEST_SUITE_P(Programs, DosboxConfTest,
                         ::testing::Values(std::string(KELVATO1_PATH), std::string(KELVATO2_PATH)),
                         [](const auto& param) { return programName(param.param); });

}  // namespace
}  // namespace kelvato::e2e
