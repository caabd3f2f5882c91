#pragma once

#include "bench/board.h"

namespace kelvato::bench {

/// The least the program's work takes on disk: for each list in turn, copy
/// it to its backup, then the backup back to the list, each written file
/// created or emptied at its open and flushed to stable storage once at its
/// end. Plain read and write through one buffer, nothing looked at. Throws
/// std::system_error when a file operation fails.
void copyLikeTheProgram(const Board& board);

}  // namespace kelvato::bench
