/*
 * Tells which lists and backups changed between two snapshots of their stat results. Snapshots are
 * compared position by position, so both must come from the same board with its lists in the same
 * order.
 */
#include "bench/file_states.h"

#include <sys/stat.h>

#include <cerrno>
#include <system_error>

namespace kelvato::bench {

namespace {

constexpr std::int64_t kNanosPerSecond = 1'000'000'000;

FileState stateOf(const std::filesystem::path& path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) {
    // The default size of -1 makes a file that appears or vanishes compare as different.
    if (errno == ENOENT) return {};
    throw std::system_error(errno, std::generic_category(), path.string());
  }
  return {status.st_ino, status.st_mtim.tv_sec * kNanosPerSecond + status.st_mtim.tv_nsec,
          status.st_size};
}

}  // namespace

std::vector<FileState> fileStates(const Board& board) {
  std::vector<FileState> states;
  states.reserve(board.lists.size() * 2);
  for (const ListFile& file : board.lists) {
    states.push_back(stateOf(file.list));
    states.push_back(stateOf(file.backup));
  }
  return states;
}

std::size_t filesWritten(const std::vector<FileState>& before,
                         const std::vector<FileState>& after) {
  // Unpaired entries count as written: 4 against 6 starts at 2.
  std::size_t written =
      before.size() > after.size() ? before.size() - after.size() : after.size() - before.size();
  for (std::size_t i = 0; i < before.size() && i < after.size(); ++i) {
    // A backup shared by several lists is counted once for each of them.
    if (!(before[i] == after[i])) ++written;
  }
  return written;
}

}  // namespace kelvato::bench
