#include "platform/common/terminal_choice.h"

namespace kelvato {

Rendering chooseRendering(const TerminalFacts& facts) {
  // An unset or empty TERM says nothing about escape sequences: take the
  // safe side, as for "dumb".
  const std::string_view term = facts.term.value_or("");
  if (!facts.outputIsTerminal || term.empty() || term == "dumb") return Rendering::kPlain;
  if (!facts.noColor.value_or("").empty()) return Rendering::kTerminalNoColour;
  return Rendering::kTerminal;
}

}  // namespace kelvato
