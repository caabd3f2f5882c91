#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "bench/board.h"

namespace kelvato::bench {

/// What shows that a file was written since it was last looked at: a
/// replacement is a new inode, a write in place a new modification time.
struct FileState {
  std::uintmax_t inode = 0;
  std::int64_t modifiedNanos = 0;
  std::int64_t size = -1;  // -1: the file is missing

  bool operator==(const FileState&) const = default;
};

/// The state of every list of `board` and of its backup, in the order of
/// board.lists, each list followed by its backup. Throws std::system_error
/// when a file cannot be looked at for a reason other than being missing.
std::vector<FileState> fileStates(const Board& board);

/// How many of the files of two readings of fileStates differ.
std::size_t filesWritten(const std::vector<FileState>& before, const std::vector<FileState>& after);

}  // namespace kelvato::bench
