/*
 * Forwards both calls unchanged to the inherited file helpers, adding no state of its own.
 */
#include "scratch_board.h"

namespace kelvato::e2e {

void ScratchBoard::write(const std::string& relative, const std::string& bytes) const {
  writeFile(relative, bytes);
}

std::string ScratchBoard::read(const std::string& relative) const { return readFile(relative); }

}  // namespace kelvato::e2e
