#pragma once

#include <windows.h>

#include <optional>
#include <string_view>

#include "host/terminal.h"
#include "platform/common/buffer_terminal.h"
#include "platform/common/console_buffer.h"

namespace kelvato {

/// A screen buffer reached through the console API: glyphs of code page
/// 437 written as UTF-16 with WriteConsoleW, blanks by the fill calls,
/// scrolling by ScrollConsoleScreenBuffer. Raises Failure (kIo, "console:
/// <operation>: <reason>") when the buffer refuses a call.
class ScreenBufferCalls : public ConsoleBuffer {
 public:
  explicit ScreenBufferCalls(HANDLE buffer) : buffer_(buffer) {}

  BufferWindow window() override;
  int cursorRow() override;
  void blankRows(int row, int rows, std::uint16_t attribute) override;
  void moveCursor(int column, int row) override;
  void setAttribute(std::uint16_t attribute) override;
  void write(std::string_view bytes) override;
  void writeLineEnd() override;
  void scrollUp(int top, int bottom, int columns, std::uint16_t attribute) override;

  CONSOLE_SCREEN_BUFFER_INFO information();

 private:
  void writeWide(std::wstring_view text);

  HANDLE buffer_;
};

/// The console drawn through the console API on a screen buffer, by the
/// rules of BufferTerminal: the console at the top left of the window, rows
/// 1-24 scrolling inside it, row 25 and the rest of the window left as the
/// clear made them. Wrapping at the last column is switched off while the
/// program runs, so an 80-column row ends where the console says; the
/// buffer's mode and attributes are put back at finish(). Without
/// `useColour` the attributes are never changed (NO_COLOR).
class ConsoleTerminal : public Terminal {
 public:
  /// Draws on `buffer`, which must outlive it (standard output, mostly).
  ConsoleTerminal(HANDLE buffer, bool useColour);
  ConsoleTerminal(const ConsoleTerminal&) = delete;
  ConsoleTerminal& operator=(const ConsoleTerminal&) = delete;
  ~ConsoleTerminal() override;

  void clear(Colours colours) override { drawn_.clear(colours); }
  void text(int column, std::string_view bytes, Colours colours) override {
    drawn_.text(column, bytes, colours);
  }
  void lineEnd() override { drawn_.lineEnd(); }
  void flush() override {}
  void finish() noexcept override;

  /// The attribute byte of a colour pair.
  static WORD attributeOf(Colours colours) { return BufferTerminal::attributeOf(colours); }

 private:
  HANDLE handle_;
  ScreenBufferCalls calls_;
  CONSOLE_SCREEN_BUFFER_INFO original_{};  // attributes to put back
  std::optional<DWORD> originalMode_;      // the mode to put back, once it was changed
  BufferTerminal drawn_;
};

}  // namespace kelvato
