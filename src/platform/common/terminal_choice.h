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

/// What the choice depends on, gathered by the host.
struct TerminalFacts {
  bool outputIsTerminal = false;
  std::optional<std::string_view> term;     // TERM; nothing when unset
  std::optional<std::string_view> noColor;  // NO_COLOR; nothing when unset
};

/// The rendering for `facts`: a terminal one only on a terminal whose TERM is
/// set, non-empty and not "dumb"; without colours when NO_COLOR is non-empty.
Rendering chooseRendering(const TerminalFacts& facts);

}  // namespace kelvato
