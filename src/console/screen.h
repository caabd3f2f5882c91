#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "host/terminal.h"

namespace kelvato {

inline constexpr int kScreenColumns = 80;
inline constexpr int kScreenRows = 25;
inline constexpr int kScrollingRows = 24;  // row 25 is touched only by a clear

/// One character cell: a code page 437 byte and its colours.
struct Cell {
  char byte = ' ';
  Colours colours;
  friend bool operator==(const Cell&, const Cell&) = default;
};

/// The console's truth: 25 rows of 80 cells and a cursor, both 1-based.
/// `pending` is the state after a character went into column 80: the next
/// printable character first starts a new line.
struct Screen {
  std::array<std::array<Cell, kScreenColumns>, kScreenRows> cells{};
  int row = 1;
  int column = 1;
  bool pending = false;
  Colours colours;

  /// The bytes of row `number` (1-based), all 80 of them.
  std::string rowText(int number) const;
  /// The cell at 1-based `atRow`, `atColumn`.
  const Cell& cell(int atRow, int atColumn) const { return cells[atRow - 1][atColumn - 1]; }
};

}  // namespace kelvato
