#pragma once

#include <cstdint>
#include <string_view>

namespace kelvato {

/// The rows of a console screen buffer that its window shows.
struct BufferWindow {
  int top = 0;   // the buffer row at the window's top, 0-based
  int rows = 0;  // how many rows it shows
};

/// A console screen buffer the way the Windows console API has it: a grid
/// of cells (a glyph and an attribute, background * 16 + foreground), a
/// window onto it, a cursor, and the attribute that writes take. Columns
/// and rows are buffer coordinates from 0, as the API counts them. Every
/// call raises Failure (kIo) when the buffer refuses it.
class ConsoleBuffer {
 public:
  virtual ~ConsoleBuffer() = default;

  virtual BufferWindow window() = 0;
  /// The buffer row the cursor is on.
  virtual int cursorRow() = 0;
  /// Blanks `rows` whole rows of the buffer from `row` on, in `attribute`.
  virtual void blankRows(int row, int rows, std::uint16_t attribute) = 0;
  virtual void moveCursor(int column, int row) = 0;
  /// The attribute later writes take.
  virtual void setAttribute(std::uint16_t attribute) = 0;
  /// Writes the glyphs of `bytes` (code page 437) at the cursor, which
  /// moves past them.
  virtual void write(std::string_view bytes) = 0;
  /// Writes a line end as a stream does (CR LF), scrolling at the buffer's end.
  virtual void writeLineEnd() = 0;
  /// Moves rows `top` + 1 to `bottom` of the first `columns` columns up by
  /// one row, dropping row `top`; row `bottom` is blanked in `attribute`.
  virtual void scrollUp(int top, int bottom, int columns, std::uint16_t attribute) = 0;
};

}  // namespace kelvato
