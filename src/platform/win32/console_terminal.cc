/*
 * Draws on a Win32 screen buffer: ScreenBufferCalls turns each buffer operation into API calls and
 * raises a failure with the system's reason when one is refused, and ConsoleTerminal hands its
 * drawing to drawn_, which works through those calls. Rows and columns count from 0 at the top
 * left of the whole buffer, not of the visible window, whose first row window() reports.
 * ConsoleTerminal reads the buffer's attributes and mode before it draws, and finish() puts back
 * what was changed.
 */
#include "platform/win32/console_terminal.h"

#include <string>

#include "base/failure.h"
#include "platform/win32/system_reason.h"
#include "platform/win32/wide_text.h"

namespace kelvato {

namespace {

constexpr std::wstring_view kLineEnd = L"\r\n";

[[noreturn]] void raiseConsoleError(const char* operation) {
  raiseFailure(FailureKind::kIo,
               std::string("console: ") + operation + ": " + systemReason(GetLastError()));
}

COORD at(int column, int row) { return COORD{static_cast<SHORT>(column), static_cast<SHORT>(row)}; }

CONSOLE_SCREEN_BUFFER_INFO informationOf(HANDLE buffer) {
  CONSOLE_SCREEN_BUFFER_INFO now{};
  if (!GetConsoleScreenBufferInfo(buffer, &now)) raiseConsoleError("read state");
  return now;
}

}  // namespace

CONSOLE_SCREEN_BUFFER_INFO ScreenBufferCalls::information() { return informationOf(buffer_); }

BufferWindow ScreenBufferCalls::window() {
  const CONSOLE_SCREEN_BUFFER_INFO now = information();
  // Both edges of srWindow are inclusive: Top 5 and Bottom 29 make 25 rows.
  return {now.srWindow.Top, now.srWindow.Bottom - now.srWindow.Top + 1};
}

int ScreenBufferCalls::cursorRow() { return information().dwCursorPosition.Y; }

void ScreenBufferCalls::blankRows(int row, int rows, std::uint16_t attribute) {
  // The fill calls run on from the end of one row into the next, so one count covers whole rows: 2
  // rows of an 80-column buffer are 160 cells from column 0.
  const DWORD cells = static_cast<DWORD>(information().dwSize.X) * static_cast<DWORD>(rows);
  DWORD done = 0;
  if (!FillConsoleOutputCharacterW(buffer_, L' ', cells, at(0, row), &done) ||
      !FillConsoleOutputAttribute(buffer_, attribute, cells, at(0, row), &done)) {
    raiseConsoleError("clear");
  }
}

void ScreenBufferCalls::moveCursor(int column, int row) {
  if (!SetConsoleCursorPosition(buffer_, at(column, row))) raiseConsoleError("move cursor");
}

void ScreenBufferCalls::setAttribute(std::uint16_t attribute) {
  if (!SetConsoleTextAttribute(buffer_, attribute)) raiseConsoleError("set colours");
}

void ScreenBufferCalls::write(std::string_view bytes) { writeWide(wideGlyphsFromCp437(bytes)); }

void ScreenBufferCalls::writeLineEnd() { writeWide(kLineEnd); }

void ScreenBufferCalls::scrollUp(int top, int bottom, int columns, std::uint16_t attribute) {
  // With top 0 and bottom 23, rows 1 to 23 move up to row 0 and row 23, left empty, is filled with
  // `blank`.
  const SMALL_RECT moved{0, static_cast<SHORT>(top + 1), static_cast<SHORT>(columns - 1),
                         static_cast<SHORT>(bottom)};
  CHAR_INFO blank{};
  blank.Char.UnicodeChar = L' ';
  blank.Attributes = attribute;
  // Clipped to the rows that scroll, so nothing below them moves or blanks.
  const SMALL_RECT clip{0, static_cast<SHORT>(top), static_cast<SHORT>(columns - 1),
                        static_cast<SHORT>(bottom)};
  if (!ScrollConsoleScreenBufferW(buffer_, &moved, &clip, at(0, top), &blank)) {
    raiseConsoleError("scroll");
  }
}

void ScreenBufferCalls::writeWide(std::wstring_view text) {
  while (!text.empty()) {
    DWORD put = 0;
    if (!WriteConsoleW(buffer_, text.data(), static_cast<DWORD>(text.size()), &put, nullptr)) {
      raiseConsoleError("write");
    }
    // A call that succeeds but takes nothing would repeat this loop for ever, so it counts as a
    // failure too.
    if (put == 0) raiseConsoleError("write");
    text.remove_prefix(put);
  }
}

// Members are initialised in the order the class declares them: original_ must stay ahead of
// drawn_, which is given the attributes read into it.
ConsoleTerminal::ConsoleTerminal(HANDLE buffer, bool useColour)
    : handle_(buffer),
      calls_(buffer),
      original_(informationOf(buffer)),
      drawn_(calls_, useColour, original_.wAttributes) {
  DWORD mode = 0;
  if (GetConsoleMode(handle_, &mode)) {
    // Processed output makes the console act on the "\r\n" of a line end instead of showing it as
    // glyphs. The old mode is kept only if the change succeeds, so finish() never restores a mode
    // that was not replaced.
    const DWORD wanted = (mode | ENABLE_PROCESSED_OUTPUT) & ~DWORD{ENABLE_WRAP_AT_EOL_OUTPUT};
    if (wanted != mode && SetConsoleMode(handle_, wanted)) originalMode_ = mode;
  }
}

ConsoleTerminal::~ConsoleTerminal() { finish(); }

void ConsoleTerminal::finish() noexcept {
  const bool coloursChanged = drawn_.coloursChanged();
  drawn_.finish();
  // The program is ending; a console that refuses has nowhere to report to.
  if (coloursChanged) SetConsoleTextAttribute(handle_, original_.wAttributes);
  if (originalMode_) SetConsoleMode(handle_, *originalMode_);
  // finish() may run twice, once by the caller and again from the destructor; with the saved mode
  // gone, the second run leaves the console's mode alone.
  originalMode_.reset();
}

}  // namespace kelvato
