#include "platform/common/buffer_terminal.h"

namespace kelvato {

namespace {

constexpr int kBackgroundShift = 4;
constexpr std::uint8_t kForegroundMask = 0x0F;
constexpr std::uint8_t kBackgroundMask = 0x07;
constexpr int kColumns = 80;

}  // namespace

BufferTerminal::BufferTerminal(ConsoleBuffer& buffer, bool useColour, std::uint16_t plainAttribute)
    : buffer_(buffer), useColour_(useColour), plainAttribute_(plainAttribute) {}

std::uint16_t BufferTerminal::attributeOf(Colours colours) {
  return static_cast<std::uint16_t>(((colours.background & kBackgroundMask) << kBackgroundShift) |
                                    (colours.foreground & kForegroundMask));
}

void BufferTerminal::clear(Colours colours) {
  setColours(colours);
  // The window's rows are blanked and the console placed at their top, as a
  // terminal's "clear screen" does; what scrolled off above stays.
  const BufferWindow window = buffer_.window();
  top_ = window.top;
  buffer_.blankRows(window.top, window.rows, useColour_ ? attributeOf(colours) : plainAttribute_);
  buffer_.moveCursor(0, top_);
  rows_.cleared();
  column_ = 1;
  dirty_ = true;
}

void BufferTerminal::text(int column, std::string_view bytes, Colours colours) {
  setColours(colours);
  if (column_ != column) {
    if (rows_.placed()) {
      buffer_.moveCursor(column - 1, top_ + rows_.row() - 1);
    } else {
      // Unplaced, the row is wherever the buffer's cursor is.
      buffer_.moveCursor(column - 1, buffer_.cursorRow());
    }
  }
  buffer_.write(bytes);
  rows_.wrote(bytes);
  column_ = column + static_cast<int>(bytes.size());
  dirty_ = true;
}

void BufferTerminal::lineEnd() {
  if (!rows_.placed()) {
    buffer_.writeLineEnd();
  } else {
    if (rows_.lineEnd()) {
      buffer_.scrollUp(top_, top_ + ConsoleRows::kScrollingRows - 1, kColumns, blankAttribute());
    }
    buffer_.moveCursor(0, top_ + rows_.row() - 1);
  }
  column_ = 1;
  dirty_ = true;
}

void BufferTerminal::finish() noexcept {
  // The buffer's owner puts its attribute back: later writes set theirs anew.
  shown_.reset();
  if (!dirty_) return;
  dirty_ = false;
  try {
    if (rows_.placed()) buffer_.moveCursor(0, top_ + rows_.rowBelowText() - 1);
  } catch (...) {
    // The program is ending; a console that refuses has nowhere to report to.
  }
}

void BufferTerminal::setColours(Colours colours) {
  if (!useColour_ || shown_ == colours) return;
  buffer_.setAttribute(attributeOf(colours));
  shown_ = colours;
}

// A scrolled-in row takes the colours writes take now, as the console's does.
std::uint16_t BufferTerminal::blankAttribute() const {
  return useColour_ && shown_ ? attributeOf(*shown_) : plainAttribute_;
}

}  // namespace kelvato
