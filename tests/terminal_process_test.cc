// kelvato2 on a pseudo-terminal, as a sysop runs it by hand, its bytes fed
// into an emulated terminal (libvterm): the screen is the console's, the
// reasons come after it, and neither a kill nor a resize leaves the
// terminal changed or the run stuck.
#include <signal.h>

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "console_model.h"
#include "pty_program.h"
#include "run/run.h"
#include "scratch_board.h"
#include "test_support/board_text.h"
#include "test_support/fake_host.h"
#include "vterm_screen.h"

namespace kelvato::e2e {
namespace {

using support::areaRecord;
using support::crlfLines;
using support::entryLine;
using terminal_check::differences;
using terminal_check::EmulatedTerminal;
using terminal_check::ModelTerminal;
using terminal_check::rowBelowText;

/// A board of `areas` areas named "Area n" at C:\An\, each with a list of
/// one entry; areas in `missing` have no list, and those in `critical` a
/// directory where the backup goes.
struct Board {
  int areas = 0;
  std::set<int> missing;
  std::set<int> critical;
};

std::string areaPath(int n) { return "C:\\A" + std::to_string(n) + "\\"; }
const std::string kList = crlfLines({entryLine("A.ZIP", "1,000")});

void writeBoard(const ScratchBoard& disk, const Board& board) {
  std::string records;
  for (int n = 1; n <= board.areas; ++n) {
    records += areaRecord("Area " + std::to_string(n), areaPath(n));
    const std::string dir = "A" + std::to_string(n);
    if (!board.missing.count(n)) disk.write(dir + "/sffiles.bbs", kList);
    if (board.critical.count(n)) disk.makeDirectory(dir + "/SFFILES.BAK");
  }
  disk.write("SF/SFFAREA.DAT", records);
}

/// The console's last screen for `board`, from the same run over the fake
/// host.
Screen consoleOf(const Board& board) {
  struct ModelHost : support::FakeHost {
    Terminal& terminal() override { return model; }
    ModelTerminal model;
  } host;
  host.env["SFPATH"] = "C:\\SF";
  host.commandLine = "my bbs";
  for (int n = 1; n <= board.areas; ++n) {
    host.files["C:\\SF\\SFFAREA.DAT"] += areaRecord("Area " + std::to_string(n), areaPath(n));
    if (!board.missing.count(n)) host.files[areaPath(n) + "sffiles.bbs"] = kList;
    if (board.critical.count(n)) host.unopenable.insert(areaPath(n) + "sffiles.bak");
  }
  runProgram(host, "kelvato2");
  return host.model.screen;
}

class OnATerminal : public ::testing::Test {
 protected:
  PtyRun how(int rows = 25, int columns = 80) {
    PtyRun run;
    run.program = KELVATO2_PATH;
    run.arguments = {"my", "bbs"};
    run.environment = {{"SFPATH", "C:\\SF"},
                       {"KELVATO_DRIVE_C", disk.path()},
                       {"TERM", "xterm-256color"},
                       {"PATH", "/usr/bin:/bin"}};
    run.directory = disk.path();
    run.terminal = support::TerminalOptions{.rows = rows, .columns = columns};
    return run;
  }

  /// The text of rows `from` to the last, each without its trailing blanks,
  /// run together (a wrapped line reads whole).
  static std::string textFrom(const EmulatedTerminal& shown, int from) {
    std::string text;
    for (int row = from; row <= shown.rows(); ++row) {
      std::string line = shown.rowText(row, shown.columns());
      line.erase(line.find_last_not_of(' ') + 1);
      text += line;
    }
    return text;
  }

  ScratchBoard disk;
};

struct Size {
  int columns;
  int rows;
};

class RealRun : public OnATerminal, public ::testing::WithParamInterface<Size> {};

TEST_P(RealRun, ShowsTheConsoleCellForCellAndLeavesTheCursorBelowIt) {
  const Board board{40, {}, {}};
  writeBoard(disk, board);
  const PtyResult result = runOnPty(how(GetParam().rows, GetParam().columns));
  ASSERT_EQ(result.status, 0) << result.output;
  EmulatedTerminal shown(GetParam().rows, GetParam().columns);
  shown.feed(result.output);
  const Screen console = consoleOf(board);
  EXPECT_EQ(differences(console, shown, true), std::vector<std::string>{});
  EXPECT_EQ(shown.cursorRow(), rowBelowText(console));
  EXPECT_EQ(shown.cursorColumn(), 1);
  EXPECT_TRUE(shown.cursorVisible());
  EXPECT_FALSE(shown.onAlternateScreen());
}

std::string sizeName(const ::testing::TestParamInfo<Size>& size) {
  return std::to_string(size.param.columns) + "x" + std::to_string(size.param.rows);
}

INSTANTIATE_TEST_SUITE_P(Sizes, RealRun, ::testing::Values(Size{80, 25}, Size{100, 30}), sizeName);

const std::string kStopLine =
    "kelvato2: the run stopped at area 9 of 30; areas 10-30 were not processed";

// Standard error on the same terminal: the critical screen stays whole, and
// the reason and where the run stopped follow it once the run is over.
TEST_F(OnATerminal, ReasonsComeAfterTheLastScreen) {
  const Board board{30, {}, {9}};
  writeBoard(disk, board);
  const PtyResult result = runOnPty(how());
  ASSERT_EQ(result.status, 3) << result.output;
  EmulatedTerminal shown(25, 80);
  shown.feed(result.output);
  const Screen console = consoleOf(board);
  const int below = rowBelowText(console);
  ASSERT_EQ(below, 6);
  for (int row = 1; row < below; ++row) {
    EXPECT_EQ(shown.rowText(row, 80), console.rowText(row)) << row;
  }
  const std::string after = textFrom(shown, below);
  const std::size_t reason = after.find("kelvato2: area 9: ");
  ASSERT_NE(reason, std::string::npos) << after;
  EXPECT_NE(after.find("C:\\A9\\sffiles.bak", reason), std::string::npos) << after;
  EXPECT_NE(after.find(kStopLine, reason), std::string::npos) << after;
  EXPECT_EQ(shown.cell(below, 1).foreground, -1) << "written after the attributes were reset";
}

// Standard error elsewhere (a pipe, a log): the reasons go there at once and
// the terminal shows the console alone.
TEST_F(OnATerminal, ReasonsOnAnotherStreamGoOutAtOnce) {
  const Board board{30, {}, {9}};
  writeBoard(disk, board);
  PtyRun run = how();
  run.terminal->errors = false;
  const PtyResult result = runOnPty(run);
  ASSERT_EQ(result.status, 3);
  EXPECT_NE(result.errors.find("kelvato2: area 9: "), std::string::npos) << result.errors;
  EXPECT_NE(result.errors.find(kStopLine + "\n"), std::string::npos) << result.errors;
  EmulatedTerminal shown(25, 80);
  shown.feed(result.output);
  EXPECT_EQ(differences(consoleOf(board), shown, true), std::vector<std::string>{});
}

// A signal the program catches still writes the held reasons, below the
// interrupted line.
TEST_F(OnATerminal, ACaughtSignalStillWritesTheReasons) {
  writeBoard(disk, Board{8, {5}, {}});
  PtyRun run = how();
  run.whileRunning = [](const std::string& output, pid_t program, int) {
    // During the skipped area's five-second hold.
    if (output.find("Continuing to process with") != std::string::npos) kill(program, SIGTERM);
  };
  const PtyResult result = runOnPty(run);
  ASSERT_EQ(result.status, 128 + SIGTERM) << result.output;
  EmulatedTerminal shown(25, 80);
  shown.feed(result.output);
  const std::string all = textFrom(shown, 1);
  const std::size_t stopped = all.find("KELVATO interrupted (signal 15)");
  ASSERT_NE(stopped, std::string::npos) << all;
  const std::size_t skipped = all.find("kelvato2: area 5: C:\\A5\\sffiles.bbs", stopped);
  ASSERT_NE(skipped, std::string::npos) << all;
  EXPECT_NE(all.find("kelvato2: interrupted by signal 15", skipped), std::string::npos) << all;
}

/// Whether the terminal behaves as one no program has touched: the cursor
/// shown, the main screen, no scroll region, no origin mode, wrapping and
/// replacing as usual.
void expectUntouched(EmulatedTerminal& shown) {
  EXPECT_TRUE(shown.cursorVisible());
  EXPECT_FALSE(shown.onAlternateScreen());
  const int rows = shown.rows();
  shown.feed("\x1b[1;1H");
  EXPECT_EQ(shown.cursorRow(), 1) << "origin mode";
  shown.feed("TOP\x1b[2;1HSECOND\x1b[" + std::to_string(rows) + ";1H\n");
  EXPECT_TRUE(shown.rowText(1, 6).starts_with("SECOND")) << "the whole screen scrolls";
  shown.feed("\x1b[5;1HXYZ\x1b[5;1HQ");
  EXPECT_EQ(shown.rowText(5, 3), "QYZ") << "insert mode";
  shown.feed("\x1b[7;" + std::to_string(shown.columns()) + "Hab");
  EXPECT_EQ(shown.rowText(8, 1), "b") << "wrapping";
}

// Killed while the rows scroll (the run goes on writing, or holds a skipped
// area's screen, whichever the kill meets).
TEST_F(OnATerminal, AKillInTheMiddleOfScrollingLeavesNothingBehind) {
  writeBoard(disk, Board{40, {30}, {}});
  PtyRun run = how();
  run.whileRunning = [](const std::string& output, pid_t program, int) {
    if (output.find("Area 22") != std::string::npos) kill(program, SIGKILL);
  };
  const PtyResult result = runOnPty(run);
  ASSERT_EQ(result.status, 128 + SIGKILL);
  EmulatedTerminal shown(25, 80);
  shown.feed(result.output);
  expectUntouched(shown);
}

TEST_F(OnATerminal, ANormalEndLeavesNothingBehind) {
  writeBoard(disk, Board{40, {}, {}});
  const PtyResult result = runOnPty(how());
  ASSERT_EQ(result.status, 0);
  EmulatedTerminal shown(25, 80);
  shown.feed(result.output);
  expectUntouched(shown);
}

// Resized all through a run, a pause included: the run goes on to its end.
TEST_F(OnATerminal, ResizesNeitherCrashNorHang) {
  writeBoard(disk, Board{30, {20}, {}});
  PtyRun run = how();
  int turn = 0;
  run.whileRunning = [&turn](const std::string&, pid_t program, int master) {
    static constexpr Size kSizes[] = {{100, 30}, {60, 20}, {132, 50}, {80, 25}};
    const Size size = kSizes[turn++ % 4];
    resizePty(master, size.rows, size.columns);
    kill(program, SIGWINCH);
  };
  const PtyResult result = runOnPty(run);
  EXPECT_EQ(result.status, 0);
  EXPECT_GT(turn, 100);
  EXPECT_NE(result.output.find("Total Number Of Bytes"), std::string::npos);
}

}  // namespace
}  // namespace kelvato::e2e
