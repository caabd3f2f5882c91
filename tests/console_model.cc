/*
 * Keeps a picture of the console from the terminal calls and compares it with what an emulated
 * terminal shows. A call to the tee reaches the model before the other terminal; the model applies
 * it to its Screen, and differences() walks the emulator's cells against such a Screen, turning
 * bytes into code points through CP437 and palette numbers into PC ones. The model moves the
 * cursor's row in clear and lineEnd alone, so the order of calls decides where text lands.
 */
#include "console_model.h"

#include <algorithm>

#include "platform/common/cp437.h"

namespace kelvato::terminal_check {

namespace {

bool isBlank(char32_t glyph) { return glyph == U' '; }

/// The PC's number of the colour a terminal's palette index names: the PC
/// counts blue-green-red from the low bit, ANSI red-green-blue (the swap is
/// its own inverse); -1 (the terminal's default) stays.
int pcColour(int index) {
  constexpr int kSwapped[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  // Bit 3 is kept and the low three bits are swapped: index 9 gives 8 | 4 = 12. Negatives are
  // taken out first, since -1 & 7 is 7 and the default would come out as a real colour.
  return index < 0 ? index : (index & 8) | kSwapped[index & 7];
}

std::string describe(const ShownCell& cell) {
  return "U+" + std::to_string(static_cast<unsigned long>(cell.glyph)) + " fg " +
         std::to_string(pcColour(cell.foreground)) + " bg " +
         std::to_string(pcColour(cell.background));
}

}  // namespace

void ModelTerminal::clear(Colours colours) {
  for (auto& row : screen.cells) row.fill(Cell{' ', colours});
  screen.row = 1;
  screen.column = 1;
  screen.colours = colours;
}

void ModelTerminal::text(int column, std::string_view bytes, Colours colours) {
  auto& row = screen.cells[static_cast<std::size_t>(screen.row - 1)];
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    row[static_cast<std::size_t>(column - 1) + i] = Cell{bytes[i], colours};
  }
  // The cursor stops just past the last byte, with no wrap: 80 bytes from column 1 leave it at 81
  // until lineEnd. The colours are kept for the row that a scroll blanks.
  screen.column = column + static_cast<int>(bytes.size());
  screen.colours = colours;
}

void ModelTerminal::lineEnd() {
  screen.column = 1;
  if (screen.row < kScrollingRows) {
    ++screen.row;
    return;
  }
  auto first = screen.cells.begin();
  // Moving forward suits this overlap, as the target starts before the source. Row 25 is outside
  // the range and keeps its content, and the cursor stays on row 24.
  std::move(first + 1, first + kScrollingRows, first);
  screen.cells[kScrollingRows - 1].fill(Cell{' ', screen.colours});
}

void TeeTerminal::clear(Colours colours) {
  model_.clear(colours);
  shown_.clear(colours);
}

void TeeTerminal::text(int column, std::string_view bytes, Colours colours) {
  model_.text(column, bytes, colours);
  shown_.text(column, bytes, colours);
}

void TeeTerminal::lineEnd() {
  model_.lineEnd();
  shown_.lineEnd();
}

void TeeTerminal::flush() {
  model_.flush();
  shown_.flush();
}

void TeeTerminal::finish() noexcept {
  model_.finish();
  shown_.finish();
}

std::vector<std::string> differences(const Screen& screen, const EmulatedTerminal& terminal,
                                     bool withColours, std::size_t most) {
  std::vector<std::string> found;
  auto note = [&](int row, int column, const std::string& what) {
    if (found.size() < most) {
      found.push_back("row " + std::to_string(row) + " column " + std::to_string(column) + ": " +
                      what);
    }
  };
  for (int row = 1; row <= terminal.rows(); ++row) {
    for (int column = 1; column <= terminal.columns(); ++column) {
      const ShownCell shown = terminal.cell(row, column);
      if (row > kScreenRows || column > kScreenColumns) {
        const bool black = shown.background == -1 || shown.background == 0;
        if (!isBlank(shown.glyph) || (withColours && !black)) {
          note(row, column, "beyond the console: " + describe(shown));
        }
        continue;
      }
      const Cell& want = screen.cell(row, column);
      const char32_t glyph = cp437CodePoint(static_cast<unsigned char>(want.byte));
      const bool glyphOk = shown.glyph == glyph;
      bool coloursOk = true;
      if (withColours) {
        // A default background stays -1 here and so does not match black 0, though beyond the
        // console both pass.
        coloursOk = pcColour(shown.background) == want.colours.background &&
                    (isBlank(glyph) || pcColour(shown.foreground) == want.colours.foreground);
      }
      if (!glyphOk || !coloursOk) {
        note(row, column,
             "console U+" + std::to_string(static_cast<unsigned long>(glyph)) + " fg " +
                 std::to_string(want.colours.foreground) + " bg " +
                 std::to_string(want.colours.background) + ", terminal " + describe(shown));
      }
    }
  }
  return found;
}

int rowBelowText(const Screen& screen) {
  int last = 0;
  for (int row = 1; row <= kScreenRows; ++row) {
    const std::string text = screen.rowText(row);
    // The explicit length keeps the NUL in the set, where a plain literal would end at it, so a
    // row of NUL bytes counts as blank.
    if (text.find_first_not_of(std::string_view(" \0", 2)) != std::string::npos) last = row;
  }
  return std::min(last + 1, kScreenRows);
}

}  // namespace kelvato::terminal_check
