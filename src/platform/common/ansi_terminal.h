#pragma once

#include <optional>
#include <string>

#include "host/terminal.h"
#include "platform/common/byte_sink.h"
#include "platform/common/console_rows.h"

namespace kelvato {

/// The console on a terminal that understands ANSI sequences and has at
/// least its 25 rows by 80 columns, drawn at the terminal's top left:
/// colours as SGR (sent only when they change, and not at all without
/// `useColour`), column moves as CSI G, glyphs as UTF-8. Once a clear has
/// placed the console, a line end below row 24 is CR LF and one on row 24
/// scrolls rows 1-24 with the terminal's own line operations (delete line 1,
/// insert a blank line 24), so row 25 and whatever lies below it never move
/// and the terminal's last row never gets a line end. No mode is ever set,
/// so no way out of the program, a kill included, leaves the terminal
/// changed. Before the first clear the rows are the terminal's own and line
/// ends are plain CR LF. A scrolled-in row is blank in the colours of the
/// last text, which are the console's as long as colours change only ahead
/// of text (as the program's always do). Output is buffered and written at
/// every line end and flush.
class AnsiTerminal : public Terminal {
 public:
  AnsiTerminal(ByteSink sink, bool useColour);

  void clear(Colours colours) override;
  void text(int column, std::string_view bytes, Colours colours) override;
  void lineEnd() override;
  void flush() override;
  /// Resets the attributes and, once the console is placed, puts the cursor
  /// at column 1 of the row below the last one that holds text (row 25 at
  /// most, row 1 when none does), so what follows never covers the screen.
  void finish() noexcept override;

  /// Rings the terminal's bell at once (BEL). Raises Failure when the
  /// output cannot be written.
  void bell();

 private:
  void setColours(Colours colours);
  void moveTo(int row, int column);
  void scrollUp();

  ByteSink sink_;
  bool useColour_;
  std::string buffer_;
  std::optional<Colours> shown_;  // the colours the terminal is in; nothing until first set
  ConsoleRows rows_;
  int column_ = 0;      // the terminal's cursor column; 0 while unknown
  bool dirty_ = false;  // something was sent since the last finish()
};

}  // namespace kelvato
