#pragma once

#include <cstdint>
#include <optional>

#include "host/terminal.h"
#include "platform/common/console_buffer.h"
#include "platform/common/console_rows.h"

namespace kelvato {

/// The console drawn on a console screen buffer (the Windows console) at
/// the top left of its window: colours as attributes (sent only when they
/// change, and never without `useColour`, where blanks take
/// `plainAttribute`), each row's text written where the console says, a
/// line end on row 24 scrolling rows 1-24 of the window inside it, so row 25
/// and the rows below never move. Before the first clear the rows are the
/// buffer's own and line ends are written as a stream's.
class BufferTerminal : public Terminal {
 public:
  /// Draws on `buffer`, which must outlive it.
  BufferTerminal(ConsoleBuffer& buffer, bool useColour, std::uint16_t plainAttribute);

  void clear(Colours colours) override;
  void text(int column, std::string_view bytes, Colours colours) override;
  void lineEnd() override;
  void flush() override {}
  /// Puts the cursor at column 1 of the row below the last one that holds
  /// text (row 25 at most), once the console is placed. The attribute is
  /// the buffer's owner's to put back (see coloursChanged()).
  void finish() noexcept override;

  /// The attribute byte of a colour pair.
  static std::uint16_t attributeOf(Colours colours);

  /// Whether colours were set since the last finish (and so need putting back).
  bool coloursChanged() const { return shown_.has_value(); }

 private:
  void setColours(Colours colours);
  std::uint16_t blankAttribute() const;

  ConsoleBuffer& buffer_;
  bool useColour_;
  std::uint16_t plainAttribute_;
  std::optional<Colours> shown_;  // the colours writes take; nothing until set
  ConsoleRows rows_;
  int top_ = 0;         // the buffer row of console row 1
  int column_ = 0;      // the cursor's column, 1-based; 0 while unknown
  bool dirty_ = false;  // drawn on since the last finish()
};

}  // namespace kelvato
