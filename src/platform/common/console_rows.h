#pragma once

#include <array>
#include <string_view>

namespace kelvato {

/// Where the console stands on a terminal that shows it at its top left: the
/// cursor's row once a clear has placed the console there, and which rows
/// hold text, so a rendering can scroll rows 1-24 itself and leave the
/// cursor below the text at the end.
class ConsoleRows {
 public:
  static constexpr int kRows = 25;
  static constexpr int kScrollingRows = 24;

  /// Whether a clear has placed the console; before it the rows are the
  /// terminal's own.
  bool placed() const { return row_ > 0; }
  /// The cursor's row, 1-based; 0 until placed.
  int row() const { return row_; }

  void cleared();
  /// Notes `bytes` written on the cursor's row.
  void wrote(std::string_view bytes);
  /// Moves to the next row; true when that scrolls rows 1-24 instead (the
  /// cursor stays on row 24, which comes in blank).
  bool lineEnd();
  /// The row below the last one that holds more than blanks, row 25 at
  /// most; row 1 when none does.
  int rowBelowText() const;

 private:
  int row_ = 0;
  std::array<bool, kRows> inked_{};
};

}  // namespace kelvato
