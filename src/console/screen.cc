/*
 * Turns one stored screen row into plain text, leaving the colours out.
 */
#include "console/screen.h"

namespace kelvato {

std::string Screen::rowText(int number) const {
  std::string text;
  text.reserve(kScreenColumns);
  // Rows count from 1, so row 25 reads cells[24]; 0 or 26 would index outside the array.
  for (const Cell& cell : cells[number - 1]) text += cell.byte;
  return text;
}

}  // namespace kelvato
