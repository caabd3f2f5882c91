// The built programs over real boards in scratch directories: files and the
// plain output compared byte for byte.
#include <signal.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <tuple>

#include "program_run.h"
#include "scratch_board.h"
#include "test_support/board_text.h"

namespace kelvato::e2e {
namespace {

using support::areaRecord;
using support::crlfLines;
using support::entryLine;

// The three sizes add up to 999 + 12,345 + 1,234,567 = 1,247,911, the total spelled out in the
// expected header and progress text, so a changed size must be changed there too.
const std::string kBig = entryLine("BIG.ZIP", "12,345", "Big file");
const std::string kHuge = entryLine("HUGE.ZIP", "1,234,567", "Huge file");
const std::string kSmall = entryLine("SMALL.TXT", "999", "Small file");
const std::string kMore = std::string(33, ' ') + "| more about it";

// One space, a corner, 74 line glyphs and a corner make 77 bytes, so the corners fall on the same
// columns as the borders drawn by frame().
std::string rule(char left, char right) {
  return std::string(" ") + left + std::string(74, '\xC4') + right;
}

// The column counts from 1, and 0 means no text. The text overwrites as many blanks as it has
// bytes, so the line stays 77 long as long as the text ends before the right border: "MY BBS" at
// 36 fills indexes 35 to 40.
std::string frame(int column = 0, std::string_view text = "") {
  std::string line(77, ' ');
  line[1] = '\xBA';
  line[76] = '\xBA';
  if (column) line.replace(static_cast<std::size_t>(column - 1), text.size(), text);
  return line;
}

// The header of area 1 "Utilities" titled "MY BBS" with 3 files of 1,247,911 bytes.
std::string utilitiesHeader() {
  // Seven lines of 77 bytes plus CR LF, 79 each, make 553 bytes. Tests that cut into a rewritten
  // list rely on that width.
  return crlfLines(
      {rule('\xD6', '\xB7'), frame(36, "MY BBS"), frame(26, "File Area # 1 - Utilities"),
       " \xBA    3 Files" + std::string(42, ' ') + "    1,247,911 Bytes  \xBA",
       rule('\xC7', '\xB6'),
       " \xBA Name          Size      Date  Description" + std::string(32, ' ') + "\xBA",
       rule('\xD3', '\xBD')});
}

// kelvato1 finds its module through PATH, where an install puts it too.
const std::string kPath = std::string(KELVATO_RT_DIR) + ":/usr/bin:/bin";

/// A run of `program` over the board at `root`, drive C: standing for it.
ProgramRun boardRun(const std::string& program, const std::filesystem::path& root,
                    std::vector<std::string> arguments = {"my", "bbs"}) {
  ProgramRun how;
  how.program = program;
  how.arguments = std::move(arguments);
  // SFPATH is a DOS path that resolves through KELVATO_DRIVE_C, so C:\SF is the SF directory under
  // the root, where the tests put SFFAREA.DAT.
  how.environment = {{"SFPATH", "C:\\SF"}, {"KELVATO_DRIVE_C", root.string()}, {"PATH", kPath}};
  how.directory = root.string();
  return how;
}

// The parameter is the path of the program to run, so each test body holds for both programs.
// GoogleTest builds a new fixture for each test, while several runs inside one test share the
// board and see each other's files.
class ProgramTest : public ::testing::TestWithParam<std::string> {
 protected:
  ProgramResult run(std::vector<std::string> arguments = {"my", "bbs"}) {
    return runProgram(boardRun(GetParam(), board.root(), std::move(arguments)));
  }
  // Records are joined with nothing between them, and a record's place in the list gives its area
  // number: the third one shows up as "Area # 3".
  void areas(std::initializer_list<std::string> records) {
    std::string bytes;
    for (const auto& record : records) bytes += record;
    board.write("SF/SFFAREA.DAT", bytes);
  }

  ScratchBoard board;
};

// The banner and the empty line stand before the first entry; a rewrite replaces these two with
// the header and keeps the rest in order. This constant must stay below the entry constants, since
// globals in one source file are initialized in the order they are defined.
const std::string kUtilitiesList = crlfLines({"Old banner", "", kSmall, kBig, kMore, kHuge});

TEST_P(ProgramTest, FirstAndSecondRunByteForByte) {
  areas({areaRecord("Utilities", "C:\\FILES\\UTIL\\")});
  board.write("FILES/UTIL/SFFILES.BBS", kUtilitiesList);
  ProgramResult first = run();
  ASSERT_EQ(first.status, 0) << first.output << first.errors;
  const std::string rewritten = utilitiesHeader() + crlfLines({kSmall, kBig, kMore, kHuge});
  EXPECT_EQ(board.read("FILES/UTIL/SFFILES.BBS"), rewritten);
  EXPECT_EQ(board.read("FILES/UTIL/SFFILES.BAK"), kUtilitiesList);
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
  EXPECT_EQ(board.read("FILES/UTIL/SFFILES.BAK"), rewritten);
  EXPECT_EQ(second.output, first.output);
}

// Started with standard output closed, the console must not land in the
// files that would otherwise take its descriptor.
TEST_P(ProgramTest, ClosedStandardOutputKeepsTheConsoleOutOfTheFiles) {
  areas({areaRecord("Utilities", "C:\\FILES\\UTIL\\")});
  board.write("FILES/UTIL/SFFILES.BBS", kUtilitiesList);
  ProgramRun how = boardRun(GetParam(), board.root());
  how.closeStandardOutput = true;
  ProgramResult result = runProgram(how);
  EXPECT_EQ(result.status, 0) << result.errors;
  EXPECT_EQ(board.read("FILES/UTIL/SFFILES.BBS"),
            utilitiesHeader() + crlfLines({kSmall, kBig, kMore, kHuge}));
  EXPECT_EQ(board.read("FILES/UTIL/SFFILES.BAK"), kUtilitiesList);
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
  EXPECT_EQ(board.read("B/SFFILES.BAK"), banner);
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
  // The message and the progress line of area 2 are matched as one string, which proves that the
  // run went straight on to the next area.
  EXPECT_NE(result.output.find("\nSFFILES.BBS NOT FOUND For Area GamesFile may be missing,\n"
                               "or there may be a error in the setup.  Also, check for "
                               "sufficient FILES=??\n"
                               "statement in CONFIG.SYS.  Continuing to process with...\n"
                               "Area # 2 -  Utilities"),
            std::string::npos)
      << result.output;
  // The area whose list is missing still counts in the total.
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
  // The test itself writes nothing to the board, so whatever is found here came from the run.
  EXPECT_TRUE(std::filesystem::is_empty(board.root()));
}

TEST_P(ProgramTest, BackupThatCannotBeCreatedEndsWithStatus3) {
  areas({areaRecord("Utilities", "C:\\FILES\\UTIL\\")});
  board.write("FILES/UTIL/SFFILES.BBS", kUtilitiesList);
  std::filesystem::create_directories(board.root() / "FILES/UTIL/SFFILES.BAK");
  ProgramResult result = run();
  EXPECT_EQ(result.status, 3);
  EXPECT_NE(result.output.find("A critical ERROR has occured."), std::string::npos);
  EXPECT_EQ(board.read("FILES/UTIL/SFFILES.BBS"), kUtilitiesList);
}

// An area line too long for the header (its name runs over the record)
// stops the run on the critical screen with the list as it was.
TEST_P(ProgramTest, AnAreaLineThatCannotBePlacedLeavesTheListWhole) {
  std::string record = areaRecord("Utilities", "C:\\FILES\\UTIL\\");
  record[2] = static_cast<char>(220);
  areas({record});
  board.write("FILES/UTIL/SFFILES.BBS", kUtilitiesList);
  ProgramResult result = run();
  EXPECT_EQ(result.status, 3);
  EXPECT_EQ(board.read("FILES/UTIL/SFFILES.BBS"), kUtilitiesList);
  EXPECT_EQ(board.read("FILES/UTIL/SFFILES.BAK"), kUtilitiesList);
}

// Cron's environment names no character set (no LANG): a title typed in
// UTF-8 is still read as UTF-8 and written in code page 437; bytes that
// are no UTF-8 stay as they are.
TEST_P(ProgramTest, AUtf8TitleWithoutALocaleIsCodePage437) {
  struct Case {
    std::string argument;
    std::string title;
  } cases[] = {{"Caf\xC3\xA9", "CAF\x82"}, {"Caf\xE9", "CAF\xE9"}};
  for (const Case& c : cases) {
    areas({areaRecord("Utilities", "C:\\FILES\\UTIL\\")});
    board.write("FILES/UTIL/SFFILES.BBS", kUtilitiesList);
    ProgramResult result = run({c.argument});
    ASSERT_EQ(result.status, 0) << result.errors;
    const std::string list = board.read("FILES/UTIL/SFFILES.BBS");
    EXPECT_EQ(list.substr(79, 77), frame(37, c.title)) << c.argument;
  }
}

INSTANTIATE_TEST_SUITE_P(Programs, ProgramTest,
                         ::testing::Values(std::string(KELVATO1_PATH), std::string(KELVATO2_PATH)),
                         [](const auto& param) {
                           // GoogleTest allows only letters, digits and underscores in these names
                           // and needs them to be unique, so the programs' file names must meet
                           // both rules.
                           return std::filesystem::path(param.param).filename().string();
                         });

// The Utilities list made about 24 MB long by description lines of a
// kilobyte after its second entry, so that a run spends a good while in it.
std::string longUtilitiesList() {
  // Each line has 48 + 1 + 1000 + 2 = 1051 bytes, and 24,000 of them make 25,224,000. They are
  // description lines, not entries, so the count of 3 files and the header from utilitiesHeader()
  // still hold.
  const std::string longMore = kMore + " " + std::string(1000, 'm') + "\r\n";
  std::string list = crlfLines({"Old banner", "", kSmall, kBig});
  for (int line = 0; line < 24'000; ++line) list += longMore;
  return list + crlfLines({kHuge});
}

/// Where in the list's processing the signal is sent.
enum class Moment {
  kBackingUp,  // a temporary beside the list has bytes, before any progress line
  kRewriting,  // the progress line is out: the backup is done, the list is being written
};

// GoogleTest finds this by argument-dependent lookup when it prints a parameter, so it must stay
// in the namespace of Moment.
void PrintTo(Moment moment, std::ostream* out) {
  *out << (moment == Moment::kBackingUp ? "while backing up" : "while rewriting");
}

// With withBytes an empty temporary does not count, which tells that copying has begun; without it
// even an empty one is found, as the check for leftovers needs.
bool anyTemporaryIn(const std::filesystem::path& root, bool withBytes) {
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    const std::string name = entry.path().filename().string();
    std::error_code gone;  // a temporary may be renamed while it is looked at
    if (name.find(".kelvato-") != std::string::npos && (!withBytes || entry.file_size(gone) > 0))
      return true;
  }
  return false;
}

using InterruptionCase = std::tuple<std::string, int, Moment>;

class InterruptionTest : public ::testing::TestWithParam<InterruptionCase> {
 protected:
  ScratchBoard board;
};

// A stop request in the middle of a long list: the run stops with 128 + n
// and says so, the list is the original or the whole rewritten list (it is
// replaced by a rename), the backup is missing or the original, and no
// temporary is left.
TEST_P(InterruptionTest, ALongListIsLeftWhole) {
  const auto& [program, signal, moment] = GetParam();
  const std::string original = longUtilitiesList();
  const std::string rewritten =
      utilitiesHeader() + original.substr(crlfLines({"Old banner", ""}).size());
  board.write("SF/SFFAREA.DAT", areaRecord("Utilities", "C:\\FILES\\UTIL\\"));
  board.write("FILES/UTIL/SFFILES.BBS", original);
  const std::filesystem::path directory = board.root() / "FILES/UTIL";

  ProgramRun how = boardRun(program, board.root());
  // Held, so a signal that comes after the work still finds the run.
  how.environment["KELVATO_HOLD"] = "1";
  how.signal = signal;
  how.signalWhen = [&, moment = moment](const std::string& output) {
    const bool progressShown = output.find("Area # 1 -  Utilities") != std::string::npos;
    return moment == Moment::kRewriting ? progressShown
                                        : !progressShown && anyTemporaryIn(directory, true);
  };
  const ProgramResult result = runProgram(how);

  ASSERT_TRUE(result.signalled) << "the run ended before the moment came: " << result.output;
  EXPECT_EQ(result.status, 128 + signal) << result.output << result.errors;
  EXPECT_NE(result.output.find("KELVATO interrupted (signal " + std::to_string(signal) +
                               "); every list is whole, stopping.\n"),
            std::string::npos)
      << result.output;
  const std::string list = board.read("FILES/UTIL/SFFILES.BBS");
  EXPECT_TRUE(list == original || list == rewritten)
      << "a list of " << list.size() << " bytes, neither the original nor the rewritten one";
  if (board.exists("FILES/UTIL/SFFILES.BAK") || moment == Moment::kRewriting) {
    EXPECT_TRUE(board.read("FILES/UTIL/SFFILES.BAK") == original) << "the backup is not whole";
  }
  EXPECT_FALSE(anyTemporaryIn(board.root(), false)) << "a temporary was left behind";
}

// sigabbrev_np is a GNU function that gives "INT" for SIGINT, so such a name ends in
// "_INT_BackingUp". All three parts are needed to keep the names unique.
std::string interruptionName(const ::testing::TestParamInfo<InterruptionCase>& info) {
  const auto& [program, signal, moment] = info.param;
  return std::filesystem::path(program).filename().string() + "_" + sigabbrev_np(signal) +
         (moment == Moment::kBackingUp ? "_BackingUp" : "_Rewriting");
}

// Two programs, three signals and two moments give 12 tests, each with its own long list.
INSTANTIATE_TEST_SUITE_P(
    Signals, InterruptionTest,
    ::testing::Combine(::testing::Values(std::string(KELVATO1_PATH), std::string(KELVATO2_PATH)),
                       ::testing::Values(SIGINT, SIGTERM, SIGHUP),
                       ::testing::Values(Moment::kBackingUp, Moment::kRewriting)),
    interruptionName);

}  // namespace
}  // namespace kelvato::e2e
