#include "console/console.h"

#include <algorithm>
#include <string>

#include "base/failure.h"
#include "format/number_text.h"
#include "format/using_format.h"

namespace kelvato {

namespace {

constexpr int kMaxForeground = 15;
constexpr int kMaxBackground = 7;

void blankRow(std::array<Cell, kScreenColumns>& row, Colours colours) {
  row.fill(Cell{' ', colours});
}

/// Rows 1-24 move up by one; the new row 24 is blank in the current colours,
/// as a PC console fills a scrolled-in row with the current attribute.
void scrollUp(Screen& screen) {
  auto first = screen.cells.begin();
  std::move(first + 1, first + kScrollingRows, first);
  blankRow(screen.cells[kScrollingRows - 1], screen.colours);
}

/// The fit test: an item that does not fit the rest of the row starts a
/// new one, unless it already stands at the row's start.
bool needsFreshRow(const Screen& screen, std::size_t length) {
  return screen.column != 1 &&
         length > static_cast<std::size_t>(kScreenColumns + 1 - screen.column);
}

}  // namespace

Console::Console(Host& host, Holding holding) : host_(host), holding_(holding) {}

void Console::clearScreen() {
  for (auto& row : screen_.cells) blankRow(row, screen_.colours);
  screen_.row = 1;
  screen_.column = 1;
  screen_.pending = false;
  host_.terminal().clear(screen_.colours);
}

void Console::setColours(int foreground, int background) {
  if (foreground < 0 || foreground > kMaxForeground || background < 0 ||
      background > kMaxBackground) {
    raiseFailure(FailureKind::kIllegalCall, "colours " + std::to_string(foreground) + " on " +
                                                std::to_string(background) + " do not exist");
  }
  screen_.colours =
      Colours{static_cast<std::uint8_t>(foreground), static_cast<std::uint8_t>(background)};
}

void Console::moveToColumn(int column) {
  if (column < 1 || column > kScreenColumns) {
    raiseFailure(FailureKind::kIllegalCall,
                 "column " + std::to_string(column) + " is off the 80-column screen");
  }
  screen_.column = column;
  screen_.pending = false;
}

void Console::printText(std::string_view text, LineEnd end) {
  if (needsFreshRow(screen_, text.size())) lineEnd();
  writeItem(text);
  if (end == LineEnd::kYes) lineEnd();
}

void Console::printNumber(float value, LineEnd end) { printText(numberText(value) + ' ', end); }

void Console::printFormatted(std::string_view templ, std::span<const float> values, LineEnd end) {
  writeItem(UsingFormat(templ, values));
  if (end == LineEnd::kYes) lineEnd();
}

void Console::printEmptyLine() { lineEnd(); }

// The item goes out in runs that each stay on one row, so the terminal is
// told each row's part in one piece and the wraps as line ends.
void Console::writeItem(std::string_view text) {
  while (!text.empty()) {
    if (screen_.pending) lineEnd();
    const std::size_t room = static_cast<std::size_t>(kScreenColumns + 1 - screen_.column);
    const std::string_view run = text.substr(0, std::min(room, text.size()));
    auto& row = screen_.cells[screen_.row - 1];
    for (std::size_t i = 0; i < run.size(); ++i) {
      row[screen_.column - 1 + i] = Cell{run[i], screen_.colours};
    }
    host_.terminal().text(screen_.column, run, screen_.colours);
    const int next = screen_.column + static_cast<int>(run.size());
    screen_.pending = next > kScreenColumns;
    screen_.column = std::min(next, kScreenColumns);
    text.remove_prefix(run.size());
  }
}

void Console::lineEnd() {
  screen_.pending = false;
  screen_.column = 1;
  if (screen_.row == kScrollingRows) {
    scrollUp(screen_);
  } else {
    ++screen_.row;
  }
  host_.terminal().lineEnd();
  host_.terminal().flush();
}

}  // namespace kelvato
