#pragma once

#include <optional>
#include <string_view>

namespace kelvato {

/// How the console is shown on standard output.
enum class Rendering {
  kPlain,             // rows of glyphs, no escape sequence at all (pipes, files, dumb terminals)
  kTerminal,          // cursor moves and colours
  kTerminalNoColour,  // cursor moves only (NO_COLOR)
};

/// The size of the terminal in character cells.
struct TerminalSize {
  int columns = 0;
  int rows = 0;
};

/// The console's screen: a terminal smaller than this would wrap its rows.
inline constexpr TerminalSize kConsoleSize{80, 25};

/// What the choice depends on, gathered by the host.
struct TerminalFacts {
  bool outputIsTerminal = false;
  std::optional<std::string_view> term;     // TERM; nothing when unset
  std::optional<std::string_view> noColor;  // NO_COLOR; nothing when unset
  // Nothing when the terminal does not tell; a size of 0 (a serial line
  // that does not know) tells nothing either.
  std::optional<TerminalSize> size = std::nullopt;
};

/// The rendering for `facts`: a terminal one only on a terminal whose TERM is
/// set, non-empty and not "dumb", and that is not known to be smaller than
/// 80x25; without colours when NO_COLOR is non-empty.
Rendering chooseRendering(const TerminalFacts& facts);

}  // namespace kelvato
