#pragma once

#include <array>
#include <cstddef>

#include "host/terminal.h"
#include "platform/common/byte_sink.h"

namespace kelvato {

/// The console as plain lines of UTF-8 glyphs, for pipes, files and dumb
/// terminals: no escape sequence, no bell. Each row is written in one piece
/// when the cursor leaves it: its cells up to the last column written, then
/// "\n". Colours are dropped.
class PlainTerminal : public Terminal {
 public:
  explicit PlainTerminal(ByteSink sink);

  void clear(Colours colours) override;
  void text(int column, std::string_view bytes, Colours colours) override;
  void lineEnd() override;
  void flush() override;
  void finish() noexcept override;

 private:
  static constexpr std::size_t kColumns = 80;

  void writeRow();

  ByteSink sink_;
  std::array<char, kColumns> cells_;
  std::size_t used_ = 0;  // cells written on the row so far, counted from column 1
};

}  // namespace kelvato
