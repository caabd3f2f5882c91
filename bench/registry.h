#pragma once

#include <vector>

#include "bench/board.h"

namespace kelvato::bench {

/// The one-area board of about 200 MB.
inline const BoardShape kLargeList{1, 2'900'000};
/// The largest board of long lists by areas.
inline const BoardShape kThousandAreas{1'000, 1'000};
/// The board where one list of many changes between runs.
inline const BoardShape kOneChangedBoard{200, 3'000};
/// The board where a steady run's cost is its names, not its bytes: 10,000
/// lists of 10 entries, each in its own directory.
inline const BoardShape kManySmallLists{10'000, 10};

/// The boards of the steady state against its baselines, smallest first.
const std::vector<BoardShape>& runBoards();

/// The boards of many small lists, from 100 to 10,000 areas, for the cost
/// per area.
const std::vector<BoardShape>& scaleBoards();

/// The boards also timed on the first and second run over a fresh copy:
/// kOneChangedBoard, then scaleBoards().
const std::vector<BoardShape>& freshBoards();

/// Registers, for every board of runBoards() and freshBoards(),
/// "baseline/AxE", "read/AxE" and "steady/AxE"; for those of freshBoards()
/// also "first/AxE" and "second/AxE"; and "changed/AxE" for
/// kOneChangedBoard.
void registerRunBenchmarks();

/// Registers the benchmarks of the real kelvato2 as a child process: peak
/// memory ("memory/..."), the CPU time of the pauses ("pause/...") and the
/// time to the banner's first line ("startup/...").
void registerProcessBenchmarks();

}  // namespace kelvato::bench
