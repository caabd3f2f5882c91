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

/// A demo board on disk.
struct Board {
  BoardShape shape;
  std::filesystem::path root;  // what drive C: stands for
  std::vector<ListFile> lists;
  std::uintmax_t listBytes = 0;  // the lists' sizes added up

  /// KELVATO_DRIVE_C and SFPATH for a run over this board.
  std::vector<std::pair<std::string, std::string>> environment() const;
};

/// The board of `shape` under the scratch directory in its steady state: a
/// run over it writes nothing. Generated when it is not there yet, and run
/// over twice per process to settle. Throws when the generator or a
/// settling run fails.
const Board& preparedBoard(const BoardShape& shape);

/// The board of `shape` as the generator made it, never run over (no
/// backups, every list with its generated preamble), under its own
/// directory: for dry runs, which leave it so. Made again when a backup
/// shows it was run over. Throws when the generator fails.
const Board& newBoard(const BoardShape& shape);

/// A copy of a board as it stood after a given number of runs over it,
/// put back before each timed run: the first run over a board (0) or the
/// second (1) can then be timed again and again.
class FreshBoard {
 public:
  /// The board of `shape` after `runsBefore` runs over the generated one.
  /// Its pristine copy is made when this process has not made it yet.
  /// Throws when the generator or a run fails.
  FreshBoard(const BoardShape& shape, int runsBefore);

  /// Makes the working copy's lists and backups the pristine ones again,
  /// in place (a file the pristine copy lacks is put aside), then flushes
  /// the file system, so a timed run neither pays for the copy nor sees
  /// what the last run left. Throws when a file operation fails.
  void restore();

  /// The working copy. Its lists are as they should be after restore().
  const Board& board() const { return board_; }

 private:
  Board board_;
  std::vector<std::pair<std::filesystem::path, std::filesystem::path>>
      sources_;  // pristine, working
};

/// Deletes the files the benchmarks put aside rather than deleting them
/// while others were timed. Called once every benchmark is done.
void removeDiscarded();

/// A board whose SFFAREA.DAT is empty, so a run is the banner, the summary
/// and its pause.
const Board& emptyBoard();

/// The lists' sizes added up as they are on disk now.
std::uintmax_t currentListBytes(const Board& board);

}  // namespace kelvato::bench
