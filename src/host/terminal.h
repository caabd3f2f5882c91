#pragma once

#include <cstdint>
#include <string_view>

namespace kelvato {

/// A console colour pair: foreground 0-15, background 0-7.
struct Colours {
  std::uint8_t foreground = 7;
  std::uint8_t background = 0;
  friend bool operator==(Colours, Colours) = default;
};

/// Where the console's changes go to be shown. The console keeps the truth
/// (cells, cursor, layout rules) and tells the terminal only what changed,
/// already laid out: text never crosses column 80, wraps arrive as line
/// ends. Each call says what has happened on the screen.
class Terminal {
 public:
  virtual ~Terminal() = default;

  /// The whole screen was blanked in `colours`; the cursor is at row 1,
  /// column 1.
  virtual void clear(Colours colours) = 0;

  /// `bytes` (code page 437) were written on the cursor's row from `column`
  /// (1-80) on; they end at or before column 80.
  virtual void text(int column, std::string_view bytes, Colours colours) = 0;

  /// The cursor went to column 1 of the next row (scrolling if needed).
  virtual void lineEnd() = 0;

  /// Pushes out whatever is buffered (before a pause, at every line end).
  virtual void flush() = 0;

  /// The program is ending: writes out any unfinished row, resets the
  /// terminal's attributes and leaves the cursor below the screen's text.
  /// Never throws, as it runs while the program ends however it ends.
  virtual void finish() noexcept = 0;
};

}  // namespace kelvato
