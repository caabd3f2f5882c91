#pragma once

#include <cstdint>
#include <string_view>

#include "host/host_operations.h"

namespace kelvato {

/// A console colour pair: foreground 0-15, background 0-7.
struct Colours {
  std::uint8_t foreground = 7;
  std::uint8_t background = 0;
  friend bool operator==(Colours, Colours) = default;
};

/// Where the console's changes go to be shown; its operations are listed in
/// host/host_operations.h. The console keeps the truth (cells, cursor,
/// layout rules) and tells the terminal only what changed, already laid out:
/// text never crosses column 80, wraps arrive as line ends.
class Terminal {
 public:
  virtual ~Terminal() = default;
  KELVATO_DECLARE_OPERATIONS_OF(Terminal)
};

}  // namespace kelvato
