#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "console/screen.h"
#include "platform/common/console_buffer.h"

namespace kelvato::terminal_check {

/// A console screen buffer in memory, `width` columns by `height` rows, its
/// window `windowRows` rows from `windowTop`; the rows above the window
/// hold 'S' (what scrolled off before the run), the rest blanks in 0x07.
/// Writes do not wrap (the console terminal switches wrapping off): a
/// glyph past the last column lands on it.
class FakeConsoleBuffer : public ConsoleBuffer {
 public:
  struct Cell {
    char byte = ' ';
    std::uint16_t attribute = 0x07;
  };

  FakeConsoleBuffer(int width, int height, int windowTop, int windowRows);

  BufferWindow window() override { return {windowTop_, windowRows_}; }
  int cursorRow() override { return cursorRow_; }
  void blankRows(int row, int rows, std::uint16_t attribute) override;
  void moveCursor(int column, int row) override;
  void setAttribute(std::uint16_t attribute) override { attribute_ = attribute; }
  void write(std::string_view bytes) override;
  void writeLineEnd() override;
  void scrollUp(int top, int bottom, int columns, std::uint16_t attribute) override;

  const Cell& at(int column, int row) const;
  int cursorColumn() const { return cursorColumn_; }
  int cursorRowNow() const { return cursorRow_; }

  /// Where the buffer differs from the console `screen` at the window's top
  /// left: bytes, attributes (a blank by its background alone), every
  /// other cell of the window a blank on black, and the rows above the
  /// window as they were. At most `most` entries.
  std::vector<std::string> differences(const Screen& screen, bool withColours,
                                       std::size_t most = 10) const;

 private:
  void check(int column, int row) const;

  int width_;
  int height_;
  int windowTop_;
  int windowRows_;
  std::vector<std::vector<Cell>> cells_;
  int cursorColumn_ = 0;
  int cursorRow_;
  std::uint16_t attribute_ = 0x07;
};

}  // namespace kelvato::terminal_check
