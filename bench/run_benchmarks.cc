// The full run through runProgram against the least copy that moves the same
// bytes, on the same board, one after the other.
#include <benchmark/benchmark.h>

#include <exception>
#include <string>

#include "bench/baseline_copy.h"
#include "bench/program_run.h"
#include "bench/registry.h"

namespace kelvato::bench {

namespace {

constexpr int kRepetitions = 3;

void reportBoard(benchmark::State& state, const Board& board) {
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(board.listBytes));
  state.counters["areas"] = board.shape.areas;
  state.counters["list_MB"] = static_cast<double>(board.listBytes) / 1e6;
}

// The lists are rewritten with the same bytes every time; anything else
// means the timed runs did not all do the same work.
void checkSteady(benchmark::State& state, const Board& board) {
  if (currentListBytes(board) != board.listBytes) {
    state.SkipWithError("the lists changed size: the rewrite is not in its steady state");
  }
}

void benchmarkRun(benchmark::State& state, BoardShape shape) {
  try {
    const Board& board = preparedBoard(shape);
    double pausedSeconds = 0;
    for (auto _ : state) {
      const RunOutcome outcome = runInProcess(board);
      if (outcome.exitStatus != 0) {
        state.SkipWithError(("exit status " + std::to_string(outcome.exitStatus)).c_str());
        break;
      }
      pausedSeconds = outcome.pausedSeconds;
    }
    checkSteady(state, board);
    reportBoard(state, board);
    state.counters["paused_s"] = pausedSeconds;
  } catch (const std::exception& error) {
    state.SkipWithError(error.what());
  }
}

void benchmarkBaseline(benchmark::State& state, BoardShape shape) {
  try {
    const Board& board = preparedBoard(shape);
    for (auto _ : state) copyLikeTheProgram(board);
    checkSteady(state, board);
    reportBoard(state, board);
  } catch (const std::exception& error) {
    state.SkipWithError(error.what());
  }
}

void configure(benchmark::internal::Benchmark* benchmark) {
  benchmark->UseRealTime()
      ->Unit(benchmark::kMillisecond)
      ->Repetitions(kRepetitions)
      ->ReportAggregatesOnly(true);
}

}  // namespace

const std::vector<BoardShape>& runBoards() {
  static const std::vector<BoardShape> boards = {
      {10, 100},    {10, 1'000},   {10, 10'000}, {10, 100'000},  {100, 100},
      {100, 1'000}, {100, 10'000}, {1'000, 100}, kThousandAreas, kLargeList,
  };
  return boards;
}

void registerRunBenchmarks() {
  for (const BoardShape& shape : runBoards()) {
    configure(benchmark::RegisterBenchmark(("baseline/" + shape.name()).c_str(), benchmarkBaseline,
                                           shape));
    configure(benchmark::RegisterBenchmark(("run/" + shape.name()).c_str(), benchmarkRun, shape));
  }
}

}  // namespace kelvato::bench
