#include "platform/win32/console_terminal.h"

#include <string>

#include "base/failure.h"
#include "platform/win32/system_reason.h"
#include "platform/win32/wide_text.h"

namespace kelvato {

namespace {

constexpr std::wstring_view kLineEnd = L"\r\n";
constexpr int kBackgroundShift = 4;
constexpr std::uint8_t kForegroundMask = 0x0F;
constexpr std::uint8_t kBackgroundMask = 0x07;

[[noreturn]] void raiseConsoleError(const char* operation) {
  raiseFailure(FailureKind::kIo,
               std::string("console: ") + operation + ": " + systemReason(GetLastError()));
}

}  // namespace

WORD ConsoleTerminal::attributeOf(Colours colours) {
  return static_cast<WORD>(((colours.background & kBackgroundMask) << kBackgroundShift) |
                           (colours.foreground & kForegroundMask));
}

ConsoleTerminal::ConsoleTerminal(HANDLE buffer, bool useColour)
    : buffer_(buffer), useColour_(useColour) {
  original_ = information();
  DWORD mode = 0;
  if (GetConsoleMode(buffer_, &mode)) {
    const DWORD wanted = (mode | ENABLE_PROCESSED_OUTPUT) & ~DWORD{ENABLE_WRAP_AT_EOL_OUTPUT};
    if (wanted != mode && SetConsoleMode(buffer_, wanted)) originalMode_ = mode;
  }
}

ConsoleTerminal::~ConsoleTerminal() { finish(); }

void ConsoleTerminal::clear(Colours colours) {
  setColours(colours);
  const CONSOLE_SCREEN_BUFFER_INFO now = information();
  // The visible rows are blanked and the cursor goes to their top, as a
  // terminal's "clear screen" does; what scrolled off above stays.
  const COORD top{0, now.srWindow.Top};
  const DWORD cells = static_cast<DWORD>(now.dwSize.X) *
                      static_cast<DWORD>(now.srWindow.Bottom - now.srWindow.Top + 1);
  const WORD attribute = useColour_ ? attributeOf(colours) : original_.wAttributes;
  DWORD done = 0;
  if (!FillConsoleOutputCharacterW(buffer_, L' ', cells, top, &done) ||
      !FillConsoleOutputAttribute(buffer_, attribute, cells, top, &done)) {
    raiseConsoleError("clear");
  }
  if (!SetConsoleCursorPosition(buffer_, top)) raiseConsoleError("move cursor");
  column_ = 1;
  dirty_ = true;
}

void ConsoleTerminal::text(int column, std::string_view bytes, Colours colours) {
  setColours(colours);
  if (column_ != column) {
    const SHORT row = information().dwCursorPosition.Y;
    if (!SetConsoleCursorPosition(buffer_, COORD{static_cast<SHORT>(column - 1), row})) {
      raiseConsoleError("move cursor");
    }
  }
  write(wideGlyphsFromCp437(bytes));
  column_ = column + static_cast<int>(bytes.size());
  dirty_ = true;
}

void ConsoleTerminal::lineEnd() {
  write(kLineEnd);
  column_ = 1;
  dirty_ = true;
}

// Every call reaches the console at once: nothing is held back.
void ConsoleTerminal::flush() {}

void ConsoleTerminal::finish() noexcept {
  if (!dirty_ && !originalMode_) return;
  dirty_ = false;
  // The program is ending; a console that refuses has nowhere to report to.
  if (shown_) SetConsoleTextAttribute(buffer_, original_.wAttributes);
  shown_.reset();
  if (originalMode_) SetConsoleMode(buffer_, *originalMode_);
  originalMode_.reset();
}

void ConsoleTerminal::setColours(Colours colours) {
  if (!useColour_ || shown_ == colours) return;
  if (!SetConsoleTextAttribute(buffer_, attributeOf(colours))) raiseConsoleError("set colours");
  shown_ = colours;
}

void ConsoleTerminal::write(std::wstring_view text) {
  while (!text.empty()) {
    DWORD put = 0;
    if (!WriteConsoleW(buffer_, text.data(), static_cast<DWORD>(text.size()), &put, nullptr)) {
      raiseConsoleError("write");
    }
    if (put == 0) raiseConsoleError("write");
    text.remove_prefix(put);
  }
}

CONSOLE_SCREEN_BUFFER_INFO ConsoleTerminal::information() {
  CONSOLE_SCREEN_BUFFER_INFO now{};
  if (!GetConsoleScreenBufferInfo(buffer_, &now)) raiseConsoleError("read state");
  return now;
}

}  // namespace kelvato
