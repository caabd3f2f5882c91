#pragma once

#include <functional>
#include <string>
#include <vector>

#include "console/screen.h"
#include "host/terminal.h"
#include "vterm_screen.h"

namespace kelvato::terminal_check {

/// The console as the terminal calls tell it, kept as the console's own
/// screen value: a clear blanks all 25 rows, text lands on the cursor's row,
/// a line end on row 24 scrolls rows 1-24 and blanks row 24.
class ModelTerminal : public Terminal {
 public:
  void clear(Colours colours) override;
  void text(int column, std::string_view bytes, Colours colours) override;
  void lineEnd() override;
  void flush() override {}
  void finish() noexcept override {}

  Screen screen;
};

/// Every call goes to `model` first, then to `shown`: when `shown` writes,
/// the model already holds what it is writing.
class TeeTerminal : public Terminal {
 public:
  TeeTerminal(Terminal& model, Terminal& shown) : model_(model), shown_(shown) {}
  void clear(Colours colours) override;
  void text(int column, std::string_view bytes, Colours colours) override;
  void lineEnd() override;
  void flush() override;
  void finish() noexcept override;

 private:
  Terminal& model_;
  Terminal& shown_;
};

/// Where `terminal` differs from the console `screen` drawn at its top left:
/// every cell of the 25x80 console by glyph and, `withColours`, by colour (a
/// blank by its background alone, which is all of it that shows), and every
/// cell beyond column 80 or row 25 a blank on black. Empty when they agree;
/// at most `most` entries.
std::vector<std::string> differences(const Screen& screen, const EmulatedTerminal& terminal,
                                     bool withColours, std::size_t most = 10);

/// The 1-based row below the last of `screen` that holds more than blanks,
/// 25 at most; 1 when none does.
int rowBelowText(const Screen& screen);

}  // namespace kelvato::terminal_check
