#pragma once

#include "bench/board.h"

namespace kelvato::bench {

/// The least the program's work takes on disk: for each list in turn, copy
/// it to a temporary beside its backup, flush it to stable storage, rename
/// it over the backup and flush the directory; then the same from the
/// backup to a temporary beside the list, renamed over the list. Plain read
/// and write through one buffer, nothing looked at. Throws std::system_error
/// when a file operation fails.
void copyLikeTheProgram(const Board& board);

}  // namespace kelvato::bench
