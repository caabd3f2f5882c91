/*
 * Checks where the console's text lands and what its terminal is told, with a fake host and
 * console built anew for each test. Expected rows are padded to the full 80 cells, so a stray
 * character further right fails the comparison too. Cursor checks include the pending flag,
 * because column 80 alone does not tell whether the last cell is still free. Cells, cursor and
 * colours are read from the screen the console keeps, while the terminal's output, flushes and
 * operation count cover the calls that go out to the host.
 */
#include <gtest/gtest.h>

#include <string>

#include "base/failure.h"
#include "console/console.h"
#include "test_support/fails_with.h"
#include "test_support/fake_host.h"

namespace kelvato {
namespace {

using support::FakeHost;

/// A row's expected text: `text` from column 1, blanks to column 80.
std::string row(std::string text) {
  // resize also cuts, so a text longer than 80 characters would lose its tail here and hide a
  // mistake in the expectation.
  text.resize(80, ' ');
  return text;
}

/// `text` standing from `column` on an otherwise blank row.
std::string rowAt(int column, const std::string& text) {
  return row(std::string(static_cast<std::size_t>(column - 1), ' ') + text);
}

class ConsoleLayout : public ::testing::Test {
 protected:
  std::string rowText(int number) const { return console.screen().rowText(number); }
  void expectCursor(int row, int column, bool pending) const {
    EXPECT_EQ(console.screen().row, row);
    EXPECT_EQ(console.screen().column, column);
    EXPECT_EQ(console.screen().pending, pending);
  }
  const std::string& told() { return host.fakeTerminal().output; }

  // Declared before the console, which keeps a reference to it: members are built in this order
  // and destroyed in reverse.
  FakeHost host;
  Console console{host};
};

// From column 30 there are 81 - 30 = 51 cells left. Sixty do not fit, so the whole item moves down
// instead of being split.
TEST_F(ConsoleLayout, SixtyCharactersAtColumn30StartTheNextRow) {
  console.printText(std::string(29, 'x'), LineEnd::kNo);
  console.printText(std::string(60, 'a'), LineEnd::kNo);
  EXPECT_EQ(rowText(1), row(std::string(29, 'x')));
  EXPECT_EQ(rowText(2), row(std::string(60, 'a')));
  expectCursor(2, 61, false);
}

// At column 1 a new row would give no more room, so the fit test lets the item stay and writeItem
// splits it into runs of 80 and 20.
TEST_F(ConsoleLayout, HundredCharactersAtColumn1WrapAfterColumn80) {
  console.printText(std::string(80, 'a') + std::string(20, 'b'), LineEnd::kNo);
  EXPECT_EQ(rowText(1), std::string(80, 'a'));
  EXPECT_EQ(rowText(2), row(std::string(20, 'b')));
  expectCursor(2, 21, false);
}

// Filling column 80 only marks the wrap as due. The explicit line end uses up that mark, so no
// blank row appears between the two texts.
TEST_F(ConsoleLayout, FullRowThenLineEndUsesOneRow) {
  console.printText(std::string(80, 'a'), LineEnd::kNo);
  expectCursor(1, 80, true);
  console.printEmptyLine();
  expectCursor(2, 1, false);
  console.printText("next", LineEnd::kNo);
  EXPECT_EQ(rowText(2), row("next"));
  EXPECT_EQ(rowText(3), row(""));
}

// The pending cursor still reports column 80, where one character passes the fit test. The move to
// row 2 therefore comes from writeItem, not from printText.
TEST_F(ConsoleLayout, FullRowThenCharacterGoesToTheNextRow) {
  console.printText(std::string(80, 'a'), LineEnd::kNo);
  console.printText("b", LineEnd::kNo);
  EXPECT_EQ(rowText(1), std::string(80, 'a'));
  EXPECT_EQ(rowText(2), row("b"));
  expectCursor(2, 2, false);
}

// Only a character written into column 80 leaves the cursor pending: a row
// ending at column 79 takes the next character in column 80.
TEST_F(ConsoleLayout, OnlyColumn80LeavesTheCursorPending) {
  struct Case {
    int start;
    std::size_t length;
    bool pending;
    int nextRow;
    int nextColumn;
  };
  // Start plus length gives the next column: 1 + 79 and 2 + 78 make 80, a cell still free, while
  // 81 means that column 80 has been filled.
  for (const Case& c : {Case{1, 79, false, 1, 80}, Case{1, 80, true, 2, 1},
                        Case{2, 78, false, 1, 80}, Case{2, 79, true, 2, 1}}) {
    FakeHost fresh;
    Console shown(fresh);
    shown.moveToColumn(c.start);
    shown.printText(std::string(c.length, 'a'), LineEnd::kNo);
    EXPECT_EQ(shown.screen().column, 80) << c.start << "+" << c.length;
    EXPECT_EQ(shown.screen().pending, c.pending) << c.start << "+" << c.length;
    // The column is 80 in all four cases, so only the landing place of one more character shows
    // the effect of the flag.
    shown.printText("b", LineEnd::kNo);
    EXPECT_EQ(shown.screen().cell(c.nextRow, c.nextColumn).byte, 'b') << c.start << "+" << c.length;
  }
}

// Where an item lands under the fit test: a text or bare number that does
// not fit the rest of the row starts a new one; a formatted item never does.
struct FitCase {
  const char* what;
  int column;        // where the cursor stands before the item
  std::string item;  // printed with printText
  int row;           // where the item's first character lands
  int startColumn;
};

class FitTest : public ConsoleLayout, public ::testing::WithParamInterface<FitCase> {};

// The room is 81 minus the column. From column 30 that is 51, so 51 characters stay and 52 move
// down; from column 80 it is 1. The 81 characters at column 1 exceed the room as well, but start
// where they are and wrap.
TEST_P(FitTest, PlacesTheItem) {
  const FitCase& c = GetParam();
  console.moveToColumn(c.column);
  console.printText(c.item, LineEnd::kNo);
  EXPECT_EQ(console.screen().cell(c.row, c.startColumn).byte, c.item[0]) << c.what;
  // moveToColumn writes no cells, so row 1 must be wholly blank once the item has gone to row 2.
  if (c.row == 2) {
    EXPECT_EQ(rowText(1), row("")) << c.what << ": nothing left on row 1";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Items, FitTest,
    ::testing::Values(FitCase{"exactly fills the row", 30, std::string(51, 'a'), 1, 30},
                      FitCase{"one too long", 30, std::string(52, 'a'), 2, 1},
                      FitCase{"too long but at column 1", 1, std::string(81, 'a'), 1, 1},
                      FitCase{"two into the last column", 80, "ab", 2, 1},
                      FitCase{"one into the last column", 80, "a", 1, 80}));

// Two characters fail the fit test at column 80, so printText ends the line first. That clears the
// pending flag; were it left set, writeItem would end a second line and "bc" would land on row 3.
TEST_F(ConsoleLayout, FitTestTreatsThePendingStateAsColumn80) {
  console.printText(std::string(80, 'a'), LineEnd::kNo);
  console.printText("bc", LineEnd::kYes);
  EXPECT_EQ(rowText(2), row("bc")) << "the fit test's line end moved one row only";
  expectCursor(3, 1, false);
}

// The blank after the number is part of the item, so it counts in the fit test: 12 takes four
// cells with its leading blank and leaves the cursor at column 5.
TEST_F(ConsoleLayout, BareNumberKeepsItsBlankAndTakesTheFitTest) {
  console.printNumber(12, LineEnd::kNo);
  EXPECT_EQ(rowText(1), row(" 12 "));
  expectCursor(1, 5, false);

  console.moveToColumn(78);
  console.printNumber(5, LineEnd::kNo);  // " 5 " just fits columns 78-80
  EXPECT_EQ(rowText(1).substr(77), " 5 ");
  expectCursor(1, 80, true);

  // Moving the cursor also clears the pending state left by the 5, so this number is measured
  // against columns 79 and 80 of row 1.
  console.moveToColumn(79);
  console.printNumber(-3, LineEnd::kNo);  // "-3 " does not fit two columns
  EXPECT_EQ(rowText(2), row("-3 "));
}

// Ten characters meet six free cells. printText would move them all to row 2, but printFormatted
// goes straight to writeItem, which splits the item after "Files:".
TEST_F(ConsoleLayout, FormattedItemHasNoFitTest) {
  console.moveToColumn(75);
  const float files[] = {7};
  console.printFormatted("Files:###,", files, LineEnd::kYes);
  EXPECT_EQ(rowText(1), rowAt(75, "Files:"));
  EXPECT_EQ(rowText(2), row("   7"));
  expectCursor(3, 1, false);
}

// Going back overwrites only the cells printed next. Going forward leaves a gap whose cells keep
// what they held, here the blanks of the fresh screen.
TEST_F(ConsoleLayout, MoveToColumnGoesBackAndWritesNothing) {
  console.printText("ABCDEFGH", LineEnd::kNo);
  console.moveToColumn(3);
  console.printText("xy", LineEnd::kNo);
  EXPECT_EQ(rowText(1), row("ABxyEFGH"));
  console.moveToColumn(20);
  EXPECT_EQ(rowText(1), row("ABxyEFGH"));
  console.printText("Z", LineEnd::kNo);
  EXPECT_EQ(rowText(1), row("ABxyEFGH           Z"));
  expectCursor(1, 21, false);
}

// If the flag outlived the move, Q would first trigger the postponed wrap and land on row 2.
TEST_F(ConsoleLayout, MoveToColumnLeavesThePendingStateOnTheSameRow) {
  console.printText(std::string(80, 'a'), LineEnd::kNo);
  console.moveToColumn(1);
  expectCursor(1, 1, false);
  console.printText("Q", LineEnd::kNo);
  EXPECT_EQ(rowText(1), "Q" + std::string(79, 'a'));
  EXPECT_EQ(rowText(2), row(""));
}

TEST_F(ConsoleLayout, RefusesColumnsAndColoursOffTheScreen) {
  for (int column : {0, 81, -1}) {
    EXPECT_TRUE(failsWith(FailureKind::kIllegalCall,
                          "column " + std::to_string(column) + " is off the 80-column screen",
                          [&] { console.moveToColumn(column); }));
  }
  // Foregrounds run from 0 to 15 and backgrounds from 0 to 7, so 16 and 8 are the first values
  // refused.
  EXPECT_TRUE(failsWith(FailureKind::kIllegalCall, "colours 16 on 0 do not exist",
                        [&] { console.setColours(16, 0); }));
  EXPECT_TRUE(failsWith(FailureKind::kIllegalCall, "colours 7 on 8 do not exist",
                        [&] { console.setColours(7, 8); }));
  // The range checks come before any assignment, so a refused call leaves the cursor where it was.
  expectCursor(1, 1, false);
}

TEST_F(ConsoleLayout, EachCellKeepsTheColoursItWasWrittenIn) {
  console.setColours(11, 0);
  console.printText("AB", LineEnd::kNo);
  console.setColours(12, 3);
  console.printText("CD", LineEnd::kNo);
  const Screen& screen = console.screen();
  EXPECT_EQ(screen.cell(1, 1), (Cell{'A', {11, 0}}));
  EXPECT_EQ(screen.cell(1, 2), (Cell{'B', {11, 0}}));
  EXPECT_EQ(screen.cell(1, 3), (Cell{'C', {12, 3}}));
  EXPECT_EQ(screen.cell(1, 4), (Cell{'D', {12, 3}}));
  EXPECT_EQ(screen.cell(1, 5), (Cell{' ', {7, 0}})) << "untouched cells keep the start colours";
}

TEST_F(ConsoleLayout, MoreThan24LinesScrollAndRow25StaysBlank) {
  console.setColours(12, 0);
  for (int line = 1; line <= 30; ++line) {
    console.printText("line " + std::to_string(line), LineEnd::kYes);
  }
  for (int r = 1; r <= 23; ++r) EXPECT_EQ(rowText(r), row("line " + std::to_string(r + 7))) << r;
  EXPECT_EQ(rowText(24), row(""));
  EXPECT_EQ(console.screen().cell(24, 1).colours, (Colours{12, 0}))
      << "a row scrolled in is blank in the current colours";
  // Scrolling stops at row 24, so row 25 keeps its start colours although the colours were changed
  // before printing.
  EXPECT_EQ(rowText(25), row(""));
  EXPECT_EQ(console.screen().cell(25, 1).colours, (Colours{7, 0}));
  expectCursor(24, 1, false);
}

// The 100 characters leave the cursor on row 2, so the return to row 1, column 1 is tested as
// well.
TEST_F(ConsoleLayout, ClearBlanksAll25RowsInTheCurrentColours) {
  console.printText(std::string(100, 'a'), LineEnd::kNo);
  console.setColours(14, 1);
  console.clearScreen();
  for (int r = 1; r <= 25; ++r) {
    for (int c = 1; c <= 80; ++c) {
      // ASSERT ends the test at the first wrong cell; EXPECT could report up to 2000 of them.
      ASSERT_EQ(console.screen().cell(r, c), (Cell{' ', {14, 1}})) << r << "," << c;
    }
  }
  expectCursor(1, 1, false);
  EXPECT_EQ(host.fakeTerminal().clears, 1);
}

TEST_F(ConsoleLayout, TellsTheTerminalEveryRowAndWrap) {
  console.clearScreen();
  console.printText("Hello", LineEnd::kNo);
  console.moveToColumn(10);
  console.printText("World", LineEnd::kYes);
  console.printText(std::string(80, 'a'), LineEnd::kYes);  // full row: one line end only
  console.printText(std::string(29, 'x'), LineEnd::kNo);
  console.printText(std::string(60, 'b'), LineEnd::kNo);  // fit test line end
  console.moveToColumn(70);
  const float bytes[] = {1234567};
  // From column 70 there are 11 cells, enough for "Bytes:    1"; the other eight characters follow
  // after the wrap.
  console.printFormatted("Bytes:############,", bytes, LineEnd::kNo);  // wraps after column 80
  console.printEmptyLine();
  EXPECT_EQ(told(), "Hello    World\n" + std::string(80, 'a') + "\n" + std::string(29, 'x') + "\n" +
                        std::string(60, 'b') + std::string(9, ' ') + "Bytes:    1\n" +
                        ",234,567\n");
  // The five are the end of "World", the end of the full row, the fit test's, the wrap's and the
  // empty line's. Clearing the screen does not flush.
  EXPECT_EQ(host.fakeTerminal().flushes, 5) << "one flush per line end";
}

TEST_F(ConsoleLayout, TellsTheTerminalOneRunPerRowOfAnItem) {
  // Counted as a difference, so operations made before the print do not matter.
  const long before = host.operations;
  console.printText(std::string(100, 'a'), LineEnd::kNo);
  // text (80), line end, flush, text (20)
  EXPECT_EQ(host.operations - before, 4);
}

}  // namespace
}  // namespace kelvato
