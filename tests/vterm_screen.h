#pragma once

#include <string>
#include <string_view>

struct VTerm;
struct VTermScreen;

namespace kelvato::terminal_check {

/// What one cell of the emulated terminal shows.
struct ShownCell {
  char32_t glyph = U' ';  // an erased cell shows as a blank
  int foreground = -1;    // palette index 0-15; -1 for the terminal's default
  int background = -1;
};

/// A terminal emulator (libvterm) of `rows` by `columns` fed with bytes, as
/// a real terminal of that size would show them: cells, cursor, modes.
class EmulatedTerminal {
 public:
  EmulatedTerminal(int rows, int columns);
  EmulatedTerminal(const EmulatedTerminal&) = delete;
  EmulatedTerminal& operator=(const EmulatedTerminal&) = delete;
  ~EmulatedTerminal();

  void feed(std::string_view bytes);

  int rows() const { return rows_; }
  int columns() const { return columns_; }
  /// The cell at 1-based `row`, `column`.
  ShownCell cell(int row, int column) const;
  /// The glyphs of row `row` from column 1 to `columns` as UTF-8.
  std::string rowText(int row, int columns) const;
  /// The cursor, 1-based.
  int cursorRow() const;
  int cursorColumn() const;
  bool cursorVisible() const { return cursorVisible_; }
  bool onAlternateScreen() const { return alternateScreen_; }

 private:
  static int setProperty(int property, void* value, void* self);

  int rows_;
  int columns_;
  VTerm* vterm_;
  VTermScreen* screen_;
  bool cursorVisible_ = true;
  bool alternateScreen_ = false;
};

}  // namespace kelvato::terminal_check
