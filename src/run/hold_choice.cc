/*
 * Settles by exact text match whether screens are held, with the terminal as fallback.
 */
#include "run/hold_choice.h"

namespace kelvato {

std::optional<Holding> holdingFor(std::string_view holdValue, bool outputIsTerminal) {
  if (holdValue == "1") return Holding::kHeld;
  if (holdValue == "0") return Holding::kNotHeld;
  if (holdValue.empty()) return outputIsTerminal ? Holding::kHeld : Holding::kNotHeld;
  // Nothing is trimmed, so "1 " ends here too.
  return std::nullopt;
}

}  // namespace kelvato
