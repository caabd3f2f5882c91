#pragma once

#include <vector>

#include "bench/board.h"

namespace kelvato::bench {

/// The one-area board of about 200 MB.
inline const BoardShape kLargeList{1, 2'900'000};
/// The largest board by areas.
inline const BoardShape kThousandAreas{1'000, 1'000};

/// The boards the full run is timed over, smallest first.
const std::vector<BoardShape>& runBoards();

/// Registers, for every board of runBoards(), "baseline/AxE" then "run/AxE".
void registerRunBenchmarks();

/// Registers the benchmarks of the real kelvato2 as a child process: peak
/// memory ("memory/..."), the CPU time of the pauses ("pause/...") and the
/// time to the banner's first line ("startup/...").
void registerProcessBenchmarks();

}  // namespace kelvato::bench
