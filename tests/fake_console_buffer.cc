/*
 * Keeps a console's cells in memory so that what was drawn can be compared with a Screen. Drawing
 * calls change the cells, either at the cursor or in the rows they name, and differences() then
 * reads them back. Positions count from 0 at the top of the buffer, not of the window. The current
 * attribute colours written glyphs and the row added by a line end, while blanking and scrolling
 * bring their own.
 */
#include "fake_console_buffer.h"

#include <algorithm>
#include <stdexcept>

namespace kelvato::terminal_check {

namespace {

// A NUL and a space both count as an empty cell.
bool isBlank(char byte) { return byte == ' ' || byte == '\0'; }

std::string where(int column, int row) {
  return "buffer row " + std::to_string(row) + " column " + std::to_string(column) + ": ";
}

}  // namespace

// The cursor starts at the window's top left. windowTop must be below height, since the rows are
// indexed here without a check.
FakeConsoleBuffer::FakeConsoleBuffer(int width, int height, int windowTop, int windowRows)
    : width_(width),
      height_(height),
      windowTop_(windowTop),
      windowRows_(windowRows),
      cells_(static_cast<std::size_t>(height), std::vector<Cell>(static_cast<std::size_t>(width))),
      cursorRow_(windowTop) {
  for (int row = 0; row < windowTop; ++row) {
    for (Cell& cell : cells_[static_cast<std::size_t>(row)]) cell.byte = 'S';
  }
}

// Throwing makes a bad position fail the test instead of touching memory outside the cells.
void FakeConsoleBuffer::check(int column, int row) const {
  if (column < 0 || column >= width_ || row < 0 || row >= height_) {
    throw std::out_of_range(where(column, row) + "off the buffer");
  }
}

const FakeConsoleBuffer::Cell& FakeConsoleBuffer::at(int column, int row) const {
  check(column, row);
  return cells_[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)];
}

// With 25 rows, row 23 and rows 3, this blanks 23 and 24 and then throws at 25.
void FakeConsoleBuffer::blankRows(int row, int rows, std::uint16_t attribute) {
  for (int r = row; r < row + rows; ++r) {
    check(0, r);
    for (Cell& cell : cells_[static_cast<std::size_t>(r)]) cell = Cell{' ', attribute};
  }
}

void FakeConsoleBuffer::moveCursor(int column, int row) {
  // write() indexes by the cursor unchecked and relies on this.
  check(column, row);
  cursorColumn_ = column;
  cursorRow_ = row;
}

void FakeConsoleBuffer::write(std::string_view bytes) {
  for (char byte : bytes) {
    cells_[static_cast<std::size_t>(cursorRow_)][static_cast<std::size_t>(cursorColumn_)] =
        Cell{byte, attribute_};
    // At width 80 from column 78, "abc" leaves 'a' in 78 and 'c' in 79, over the 'b'.
    if (cursorColumn_ < width_ - 1) ++cursorColumn_;
  }
}

void FakeConsoleBuffer::writeLineEnd() {
  cursorColumn_ = 0;
  if (cursorRow_ < height_ - 1) {
    ++cursorRow_;
    return;
  }
  // On the last row the whole buffer moves up and the cursor row stays. Window text can thus enter
  // the rows above the window, which differences() reports.
  cells_.erase(cells_.begin());
  cells_.emplace_back(static_cast<std::size_t>(width_), Cell{' ', attribute_});
}

void FakeConsoleBuffer::scrollUp(int top, int bottom, int columns, std::uint16_t attribute) {
  check(columns - 1, top);
  check(columns - 1, bottom);
  // Going down from the top reads each row before it is overwritten. Cells right of `columns` stay
  // put.
  for (int row = top; row < bottom; ++row) {
    auto& to = cells_[static_cast<std::size_t>(row)];
    const auto& from = cells_[static_cast<std::size_t>(row + 1)];
    std::copy_n(from.begin(), columns, to.begin());
  }
  auto& last = cells_[static_cast<std::size_t>(bottom)];
  std::fill_n(last.begin(), columns, Cell{' ', attribute});
}

std::vector<std::string> FakeConsoleBuffer::differences(const Screen& screen, bool withColours,
                                                        std::size_t most) const {
  std::vector<std::string> found;
  // Beyond `most` entries, further differences are dropped.
  auto note = [&](int column, int row, const std::string& what) {
    if (found.size() < most) found.push_back(where(column, row) + what);
  };
  for (int row = 0; row < windowTop_; ++row) {
    for (int column = 0; column < width_; ++column) {
      if (at(column, row).byte != 'S') note(column, row, "above the window, changed");
    }
  }
  for (int row = windowTop_; row < windowTop_ + windowRows_; ++row) {
    for (int column = 0; column < width_; ++column) {
      const Cell& shown = at(column, row);
      // Screen cells count from 1, so the window's top row is console row 1.
      const int consoleRow = row - windowTop_ + 1;
      const int consoleColumn = column + 1;
      if (consoleRow > kScreenRows || consoleColumn > kScreenColumns) {
        if (!isBlank(shown.byte) || (withColours && (shown.attribute & 0x70) != 0)) {
          note(column, row, "beyond the console, not a blank on black");
        }
        continue;
      }
      const kelvato::Cell& want = screen.cell(consoleRow, consoleColumn);
      // Background 1 with foreground 14 gives 0x1E, decimal 30.
      const std::uint16_t wanted =
          static_cast<std::uint16_t>(want.colours.background << 4 | want.colours.foreground);
      const bool blank = isBlank(want.byte);
      const bool byteOk = blank ? isBlank(shown.byte) : shown.byte == want.byte;
      // A blank shows no foreground, so 0x17 matches a wanted 0x1E there, but not under a glyph.
      const bool colourOk = !withColours || (blank ? (shown.attribute & 0x70) == (wanted & 0x70)
                                                   : shown.attribute == wanted);
      if (!byteOk || !colourOk) {
        note(column, row,
             "console byte " + std::to_string(static_cast<unsigned char>(want.byte)) + " attr " +
                 std::to_string(wanted) + ", buffer byte " +
                 std::to_string(static_cast<unsigned char>(shown.byte)) + " attr " +
                 std::to_string(shown.attribute));
      }
    }
  }
  return found;
}

}  // namespace kelvato::terminal_check
