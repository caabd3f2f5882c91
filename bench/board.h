#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace kelvato::bench {

/// The size of a demo board: how many areas, how many entries in each list.
struct BoardShape {
  int areas = 0;
  long entries = 0;

  /// "AREASxENTRIES", as benchmark names and directories show it.
  std::string name() const;
};

/// One list of a board and the backup the program keeps beside it.
struct ListFile {
  std::filesystem::path list;
  std::filesystem::path backup;
};

/// A demo board on disk in its steady state: the program has run over it
/// once, so each further run rewrites every list with the same bytes.
struct Board {
  BoardShape shape;
  std::filesystem::path root;  // what drive C: stands for
  std::vector<ListFile> lists;
  std::uintmax_t listBytes = 0;  // the lists' sizes added up

  /// KELVATO_DRIVE_C and SFPATH for a run over this board.
  std::vector<std::pair<std::string, std::string>> environment() const;
};

/// The board of `shape` under the scratch directory: generated when it is
/// not there yet, run over once per process to settle. Throws when the
/// generator or the settling run fails.
const Board& preparedBoard(const BoardShape& shape);

/// The board of `shape` as the generator made it, never run over (no
/// backups, every list with its generated preamble), under its own
/// directory: for dry runs, which leave it so. Made again when a backup
/// shows it was run over. Throws when the generator fails.
const Board& newBoard(const BoardShape& shape);

/// A board whose SFFAREA.DAT is empty, so a run is the banner, the summary
/// and its pause.
const Board& emptyBoard();

/// The lists' sizes added up as they are on disk now.
std::uintmax_t currentListBytes(const Board& board);

}  // namespace kelvato::bench
