#pragma once

#include <windows.h>

#include <optional>
#include <string_view>

#include "host/terminal.h"

namespace kelvato {

/// The console drawn through the console API on a screen buffer: colours
/// as text attributes (background * 16 + foreground), the glyphs of code
/// page 437 written as UTF-16 with WriteConsoleW, the screen blanked and
/// the cursor placed by the buffer's own calls. Wrapping at the last column
/// is switched off while the program runs, so an 80-column row ends where
/// the console says, not a row later; the buffer's mode and attributes are
/// put back at finish(). Without `useColour` the attributes are never
/// changed (NO_COLOR). Raises Failure (kIo, "console: <operation>:
/// <reason>") when the buffer refuses a call.
class ConsoleTerminal : public Terminal {
 public:
  /// Draws on `buffer`, which must outlive it (standard output, mostly).
  ConsoleTerminal(HANDLE buffer, bool useColour);
  ConsoleTerminal(const ConsoleTerminal&) = delete;
  ConsoleTerminal& operator=(const ConsoleTerminal&) = delete;
  ~ConsoleTerminal() override;

  void clear(Colours colours) override;
  void text(int column, std::string_view bytes, Colours colours) override;
  void lineEnd() override;
  void flush() override;
  void finish() noexcept override;

  /// The attribute byte of a colour pair.
  static WORD attributeOf(Colours colours);

 private:
  void setColours(Colours colours);
  void write(std::wstring_view text);
  CONSOLE_SCREEN_BUFFER_INFO information();

  HANDLE buffer_;
  bool useColour_;
  CONSOLE_SCREEN_BUFFER_INFO original_{};  // attributes to put back
  std::optional<DWORD> originalMode_;      // the mode to put back, once it was changed
  std::optional<Colours> shown_;           // the colours the buffer writes in; nothing until set
  int column_ = 0;                         // the cursor's column, 1-based; 0 while unknown
  bool dirty_ = false;                     // changed since the last finish()
};

}  // namespace kelvato
