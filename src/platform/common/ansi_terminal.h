#pragma once

#include <optional>
#include <string>

#include "host/terminal.h"
#include "platform/common/byte_sink.h"

namespace kelvato {

/// The console on a terminal that understands ANSI sequences: colours as SGR
/// (sent only when they change, and not at all without `useColour`), column
/// moves as CSI G, line ends as CR LF, glyphs as UTF-8. Output is buffered
/// and written at every line end and flush.
class AnsiTerminal : public Terminal {
 public:
  AnsiTerminal(ByteSink sink, bool useColour);

  void clear(Colours colours) override;
  void text(int column, std::string_view bytes, Colours colours) override;
  void lineEnd() override;
  void flush() override;
  void finish() noexcept override;

  /// Rings the terminal's bell at once (BEL). Raises Failure when the
  /// output cannot be written.
  void bell();

 private:
  void setColours(Colours colours);

  ByteSink sink_;
  bool useColour_;
  std::string buffer_;
  std::optional<Colours> shown_;  // the colours the terminal is in; nothing until first set
  int column_ = 0;                // the terminal's cursor column; 0 while unknown
  bool dirty_ = false;            // something was sent since the last finish()
};

}  // namespace kelvato
