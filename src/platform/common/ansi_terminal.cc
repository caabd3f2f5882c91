#include "platform/common/ansi_terminal.h"

#include <array>

#include "platform/common/cp437.h"

namespace kelvato {

namespace {

constexpr std::string_view kCsi = "\x1b[";
constexpr std::string_view kHomeAndErase = "\x1b[H\x1b[2J";
constexpr std::string_view kResetAttributes = "\x1b[0m";
constexpr std::string_view kLineEnd = "\r\n";
constexpr std::string_view kDeleteLine = "\x1b[M";
constexpr std::string_view kInsertLine = "\x1b[L";
constexpr char kBell = '\a';

constexpr int kForegroundBase = 30;
constexpr int kBrightForegroundBase = 90;
constexpr int kBackgroundBase = 40;
constexpr int kBrightFlag = 8;

// The PC numbers its colours blue-green-red from the low bit; ANSI numbers
// them red-green-blue.
constexpr std::array<int, 8> kAnsiColourOf = {0, 4, 2, 6, 1, 5, 3, 7};

int foregroundCode(std::uint8_t colour) {
  const int base = (colour & kBrightFlag) != 0 ? kBrightForegroundBase : kForegroundBase;
  return base + kAnsiColourOf[colour & 7];
}

int backgroundCode(std::uint8_t colour) { return kBackgroundBase + kAnsiColourOf[colour & 7]; }

}  // namespace

AnsiTerminal::AnsiTerminal(ByteSink sink, bool useColour)
    : sink_(std::move(sink)), useColour_(useColour) {}

void AnsiTerminal::clear(Colours colours) {
  setColours(colours);
  buffer_ += kHomeAndErase;
  rows_.cleared();
  column_ = 1;
  dirty_ = true;
}

void AnsiTerminal::text(int column, std::string_view bytes, Colours colours) {
  setColours(colours);
  if (column_ != column) {
    buffer_ += kCsi;
    buffer_ += std::to_string(column);
    buffer_ += 'G';
  }
  appendGlyphs(buffer_, bytes);
  column_ = column + static_cast<int>(bytes.size());
  rows_.wrote(bytes);
  dirty_ = true;
}

void AnsiTerminal::lineEnd() {
  if (rows_.lineEnd()) {
    scrollUp();
  } else {
    // Never on the terminal's last row once placed: row 24 scrolls above.
    buffer_ += kLineEnd;
  }
  column_ = 1;
  dirty_ = true;
  flush();
}

void AnsiTerminal::flush() {
  if (buffer_.empty()) return;
  // Handed over before writing, so a failed write is never sent twice.
  const std::string out = std::move(buffer_);
  buffer_.clear();
  sink_(out);
}

void AnsiTerminal::finish() noexcept {
  if (!dirty_) return;
  dirty_ = false;
  try {
    if (shown_) buffer_ += kResetAttributes;
    shown_.reset();
    if (rows_.placed()) moveTo(rows_.rowBelowText(), 1);
    flush();
  } catch (...) {
    // The program is ending; there is nowhere left to report the output failing.
  }
}

void AnsiTerminal::bell() {
  buffer_ += kBell;
  dirty_ = true;
  flush();
}

void AnsiTerminal::moveTo(int row, int column) {
  buffer_ += kCsi;
  buffer_ += std::to_string(row);
  buffer_ += ';';
  buffer_ += std::to_string(column);
  buffer_ += 'H';
  column_ = column;
}

// Line 1 out, a blank line 24 in: rows 2-24 move up, and every row from 25
// down is where it was (the first operation lifts them, the second puts
// them back). The blank takes the current background, as the console's does.
void AnsiTerminal::scrollUp() {
  moveTo(1, 1);
  buffer_ += kDeleteLine;
  moveTo(ConsoleRows::kScrollingRows, 1);
  buffer_ += kInsertLine;
}

void AnsiTerminal::setColours(Colours colours) {
  if (!useColour_ || shown_ == colours) return;
  buffer_ += kCsi;
  buffer_ += std::to_string(foregroundCode(colours.foreground));
  buffer_ += ';';
  buffer_ += std::to_string(backgroundCode(colours.background));
  buffer_ += 'm';
  shown_ = colours;
}

}  // namespace kelvato
