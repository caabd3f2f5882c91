#pragma once

#include "bench/board.h"

namespace kelvato::bench {

/// The least a run that writes every list and backup takes on disk: for
/// each list in turn, copy it to a temporary beside its backup, flush it to
/// stable storage, rename it over the backup and flush the directory; then
/// the same from the backup to a temporary beside the list, renamed over the
/// list. Plain read and write through one buffer, nothing looked at. Throws
/// std::system_error when a file operation fails.
void copyLikeTheProgram(const Board& board);

/// The least a run that writes nothing can do: each list read once and its
/// backup once, through the program's buffer size, nothing looked at.
/// Throws std::system_error when a file cannot be read.
void readLikeASteadyRun(const Board& board);

}  // namespace kelvato::bench
