#include "platform/common/terminal_choice.h"

namespace kelvato {

namespace {

/// Whether the terminal is known to have fewer columns or rows than the
/// console, which would wrap and scroll its rows out of place.
bool knownTooSmall(const std::optional<TerminalSize>& size) {
  if (!size || size->columns <= 0 || size->rows <= 0) return false;
  return size->columns < kConsoleSize.columns || size->rows < kConsoleSize.rows;
}

}  // namespace

Rendering chooseRendering(const TerminalFacts& facts) {
  // An unset or empty TERM says nothing about escape sequences: take the
  // safe side, as for "dumb".
  const std::string_view term = facts.term.value_or("");
  if (!facts.outputIsTerminal || term.empty() || term == "dumb") return Rendering::kPlain;
  if (knownTooSmall(facts.size)) return Rendering::kPlain;
  if (!facts.noColor.value_or("").empty()) return Rendering::kTerminalNoColour;
  return Rendering::kTerminal;
}

}  // namespace kelvato
