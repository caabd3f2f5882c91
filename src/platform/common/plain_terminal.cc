#include "platform/common/plain_terminal.h"

#include <algorithm>
#include <string>

#include "platform/common/cp437.h"

namespace kelvato {

PlainTerminal::PlainTerminal(ByteSink sink) : sink_(std::move(sink)) { cells_.fill(' '); }

void PlainTerminal::clear(Colours) {
  // A log has no screen to blank: only the row being left is kept.
  if (used_ > 0) writeRow();
}

void PlainTerminal::text(int column, std::string_view bytes, Colours) {
  const std::size_t start = static_cast<std::size_t>(std::clamp(column, 1, int{kColumns})) - 1;
  const std::size_t count = std::min(bytes.size(), kColumns - start);
  std::copy_n(bytes.begin(), count, cells_.begin() + static_cast<std::ptrdiff_t>(start));
  used_ = std::max(used_, start + count);
}

void PlainTerminal::lineEnd() { writeRow(); }

// A partial row stays until the cursor leaves it, so each row is one write.
void PlainTerminal::flush() {}

void PlainTerminal::finish() noexcept {
  try {
    if (used_ > 0) writeRow();
  } catch (...) {
    // The program is ending; there is nowhere left to report the output failing.
  }
}

void PlainTerminal::writeRow() {
  std::string line;
  appendGlyphs(line, std::string_view(cells_.data(), used_));
  line += '\n';
  // The row is done with even if the write fails, so it is never written twice.
  cells_.fill(' ');
  used_ = 0;
  sink_(line);
}

}  // namespace kelvato
