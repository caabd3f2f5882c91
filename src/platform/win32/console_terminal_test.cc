#include "platform/win32/console_terminal.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/win32/error_stream.h"
#include "platform/win32/unique_handle.h"

namespace kelvato {
namespace {

/// An off-screen buffer of the console the test runs in: drawn on and read
/// back without ever being shown. Without a console (wine gives one only
/// on a terminal) the cases are skipped, or fail where one was promised.
class ConsoleTerminalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    buffer_.reset(CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE,
                                            FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                            CONSOLE_TEXTMODE_BUFFER, nullptr));
    if (!buffer_.valid()) {
      if (std::getenv("KELVATO_NEEDS_CONSOLE") != nullptr) FAIL() << "no console to draw on";
      GTEST_SKIP() << "no console: run under a terminal";
    }
    ASSERT_TRUE(SetConsoleTextAttribute(buffer_.get(), kOriginal));
    ASSERT_GE(state().dwSize.X, 80);
  }

  CONSOLE_SCREEN_BUFFER_INFO state() const {
    CONSOLE_SCREEN_BUFFER_INFO now{};
    EXPECT_TRUE(GetConsoleScreenBufferInfo(buffer_.get(), &now));
    return now;
  }
  std::vector<CHAR_INFO> cells(SHORT row, SHORT from, SHORT count) const {
    std::vector<CHAR_INFO> read(static_cast<std::size_t>(count));
    SMALL_RECT region{from, row, static_cast<SHORT>(from + count - 1), row};
    EXPECT_TRUE(
        ReadConsoleOutputW(buffer_.get(), read.data(), COORD{count, 1}, COORD{0, 0}, &region));
    return read;
  }
  std::wstring text(SHORT row, SHORT from, SHORT count) const {
    std::wstring shown;
    for (const CHAR_INFO& cell : cells(row, from, count)) shown += cell.Char.UnicodeChar;
    return shown;
  }
  std::vector<WORD> attributes(SHORT row, SHORT from, SHORT count) const {
    std::vector<WORD> shown;
    for (const CHAR_INFO& cell : cells(row, from, count)) shown.push_back(cell.Attributes);
    return shown;
  }
  DWORD mode() const {
    DWORD now = 0;
    EXPECT_TRUE(GetConsoleMode(buffer_.get(), &now));
    return now;
  }
  SHORT top() const { return state().srWindow.Top; }

  static constexpr WORD kOriginal = 0x2A;
  UniqueHandle buffer_;
};

TEST_F(ConsoleTerminalTest, ColoursAreAttributesAndBytesAreTheirGlyphs) {
  ConsoleTerminal terminal(buffer_.get(), true);
  terminal.clear({15, 1});
  EXPECT_EQ(state().dwCursorPosition.X, 0);
  EXPECT_EQ(state().dwCursorPosition.Y, top());
  EXPECT_EQ(attributes(top(), 0, 3), (std::vector<WORD>{0x1F, 0x1F, 0x1F})) << "blanked in colour";
  terminal.text(1, "A\xC4\x01", {14, 4});
  terminal.text(10, "\xBA", {7, 0});
  EXPECT_EQ(text(top(), 0, 10), L"A\u2500\u263A      \u2551");
  EXPECT_EQ(attributes(top(), 0, 4), (std::vector<WORD>{0x4E, 0x4E, 0x4E, 0x1F}));
  EXPECT_EQ(attributes(top(), 9, 1), (std::vector<WORD>{0x07}));
  EXPECT_EQ(ConsoleTerminal::attributeOf({12, 7}), 0x7C);
}

// An 80-column row ends at the next row, not one further: wrapping is off
// while the program draws, and back on afterwards.
TEST_F(ConsoleTerminalTest, ALineEndAfterTheLastColumnGoesToTheNextRow) {
  const DWORD before = mode();
  ConsoleTerminal terminal(buffer_.get(), true);
  EXPECT_EQ(mode() & ENABLE_WRAP_AT_EOL_OUTPUT, 0u);
  terminal.clear({7, 0});
  terminal.text(1, std::string(state().dwSize.X, 'a'), {7, 0});
  terminal.lineEnd();
  terminal.text(3, "b", {7, 0});
  EXPECT_EQ(state().dwCursorPosition.Y, top() + 1);
  EXPECT_EQ(text(static_cast<SHORT>(top() + 1), 0, 4), L"  b ");
  terminal.finish();
  EXPECT_EQ(mode(), before);
}

TEST_F(ConsoleTerminalTest, FinishPutsTheAttributesBack) {
  ConsoleTerminal terminal(buffer_.get(), true);
  terminal.clear({1, 3});
  terminal.text(1, "x", {14, 1});
  EXPECT_EQ(state().wAttributes, 0x1E);
  terminal.finish();
  EXPECT_EQ(state().wAttributes, kOriginal);
}

// The error stream shares the screen: its long lines wrap even while the
// terminal has wrapping off, which stays off for the terminal.
TEST_F(ConsoleTerminalTest, AnErrorLineWrapsWhileTheTerminalDoesNot) {
  ConsoleTerminal terminal(buffer_.get(), true);
  terminal.clear({7, 0});
  const SHORT width = state().dwSize.X;
  writeErrorLine(buffer_.get(), std::string(width, 'e') + "tail\x01");
  EXPECT_EQ(text(top(), 0, 3), L"eee");
  EXPECT_EQ(text(static_cast<SHORT>(top() + 1), 0, 6), L"tail\u263A ");
  EXPECT_EQ(state().dwCursorPosition.Y, top() + 2);
  EXPECT_EQ(mode() & ENABLE_WRAP_AT_EOL_OUTPUT, 0u);
}

// More lines than the console has rows: rows 1-24 of the window scroll
// inside it, row 25 stays as the clear left it, and at the end the cursor
// waits below the last text.
TEST_F(ConsoleTerminalTest, RowsScrollInsideTheWindowAndRow25StaysBlank) {
  // Wine keeps its buffers' size and window as they are (80 columns, the
  // window the whole buffer); the window's top off row 0 is the table
  // test's, over a buffer in memory.
  const SHORT width = state().dwSize.X;
  const SHORT windowRows = static_cast<SHORT>(state().srWindow.Bottom - top() + 1);
  ASSERT_GE(windowRows, 25);
  ConsoleTerminal terminal(buffer_.get(), true);
  terminal.clear({7, 0});
  for (int line = 1; line <= 30; ++line) {
    terminal.text(1, "line " + std::to_string(line), {7, 0});
    terminal.lineEnd();
  }
  EXPECT_EQ(text(top(), 0, 7), L"line 8 ");
  EXPECT_EQ(text(static_cast<SHORT>(top() + 22), 0, 8), L"line 30 ");
  for (SHORT row = static_cast<SHORT>(top() + 23); row < top() + windowRows; ++row) {
    ASSERT_EQ(text(row, 0, width), std::wstring(static_cast<std::size_t>(width), L' ')) << row;
  }
  EXPECT_EQ(attributes(static_cast<SHORT>(top() + 24), 0, 1), std::vector<WORD>{0x07});
  terminal.finish();
  EXPECT_EQ(state().dwCursorPosition.X, 0);
  EXPECT_EQ(state().dwCursorPosition.Y, top() + 23);
}

// NO_COLOR: the console's own attributes everywhere.
TEST_F(ConsoleTerminalTest, WithoutColourTheAttributesStayTheConsoles) {
  ConsoleTerminal terminal(buffer_.get(), false);
  terminal.clear({15, 4});
  terminal.text(1, "plain", {14, 1});
  EXPECT_EQ(text(top(), 0, 5), L"plain");
  EXPECT_EQ(attributes(top(), 0, 6), std::vector<WORD>(6, kOriginal));
  EXPECT_EQ(state().wAttributes, kOriginal);
}

}  // namespace
}  // namespace kelvato
