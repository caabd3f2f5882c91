// The full run through runProgram against the least work that could stand
// for it, on the same board, one after the other: the steady state (a run
// that finds nothing to write), the first and second run over a fresh copy
// of a board, and a run after one list changed.
#include <benchmark/benchmark.h>

#include <exception>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>

#include "bench/baselines.h"
#include "bench/cost.h"
#include "bench/file_states.h"
#include "bench/program_run.h"
#include "bench/registry.h"

namespace kelvato::bench {

namespace {

constexpr int kRepetitions = 3;
constexpr int kAreasWrittenOnce = 10'000;
constexpr double kMillisPerSecond = 1e3;
// The list and its backup.
constexpr std::size_t kFilesOfOneList = 2;

// A file uploaded to an area since the last run, in the board's layout:
// name in columns 1-12, size ending in column 21, date, description from 34.
const std::string kUploadedEntry =
    std::string("UPLOADED.ZIP") + "   12,345" + "  12-24-26  " + "Uploaded since the last run\r\n";

void nothing() {}

/// Times `work` once per iteration, between `prepare` and `after` (neither
/// timed), and reports the time and the processor time of the work alone,
/// and the pauses it left out (what `work` returns: the seconds a run would
/// have waited).
void timeEach(benchmark::State& state, const Board& board, const std::function<void()>& prepare,
              const std::function<double()>& work, const std::function<void()>& after = nothing) {
  Cost total;
  double pausedSeconds = 0;
  for (auto _ : state) {
    prepare();
    const Cost cost = costOf([&] { pausedSeconds += work(); });
    after();
    state.SetIterationTime(cost.wallSeconds);
    total += cost;
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(board.listBytes));
  state.counters["areas"] = board.shape.areas;
  state.counters["lists"] = static_cast<double>(board.lists.size());
  state.counters["list_MB"] = static_cast<double>(board.listBytes) / 1e6;
  state.counters["cpu_ms"] =
      benchmark::Counter(total.cpuSeconds * kMillisPerSecond, benchmark::Counter::kAvgIterations);
  state.counters["paused_s"] =
      benchmark::Counter(pausedSeconds, benchmark::Counter::kAvgIterations);
}

// One run of the program over `board`; anything but status 0 means it did
// not do the work that is timed. Gives the seconds of pauses left out (0,
// as a run holds no screen when standard output is not a terminal).
double runOver(const Board& board) {
  const RunOutcome outcome = runInProcess(board);
  if (outcome.exitStatus != 0) {
    throw std::runtime_error("exit status " + std::to_string(outcome.exitStatus));
  }
  return outcome.pausedSeconds;
}

// The baseline copies rewrite every list with the same bytes; anything
// else means the timed copies did not all do the same work.
void checkSameSize(benchmark::State& state, const Board& board) {
  if (currentListBytes(board) != board.listBytes) {
    state.SkipWithError("the lists changed size: the board is not in its steady state");
  }
}

void benchmarkSteady(benchmark::State& state, BoardShape shape) {
  try {
    const Board& board = preparedBoard(shape);
    const std::vector<FileState> before = fileStates(board);
    timeEach(state, board, nothing, [&] { return runOver(board); });
    const std::size_t written = filesWritten(before, fileStates(board));
    if (written != 0) {
      state.SkipWithError(("the steady runs wrote " + std::to_string(written) + " files").c_str());
    }
  } catch (const std::exception& error) {
    state.SkipWithError(error.what());
  }
}

void benchmarkBaseline(benchmark::State& state, BoardShape shape) {
  try {
    const Board& board = preparedBoard(shape);
    timeEach(state, board, nothing, [&] {
      copyLikeTheProgram(board);
      return 0.0;
    });
    checkSameSize(state, board);
  } catch (const std::exception& error) {
    state.SkipWithError(error.what());
  }
}

void benchmarkRead(benchmark::State& state, BoardShape shape) {
  try {
    const Board& board = preparedBoard(shape);
    timeEach(state, board, nothing, [&] {
      readLikeASteadyRun(board);
      return 0.0;
    });
  } catch (const std::exception& error) {
    state.SkipWithError(error.what());
  }
}

// The run after `runsBefore` runs over the generated board: 0 is the first
// run, which writes every list and backup; 1 the second, which writes every
// backup again (it still holds the generated list) and no list.
void benchmarkFresh(benchmark::State& state, BoardShape shape, int runsBefore) {
  try {
    FreshBoard fresh(shape, runsBefore);
    const Board& board = fresh.board();
    const std::size_t files = runsBefore == 0 ? 2 * board.lists.size() : board.lists.size();
    std::vector<FileState> before;
    std::size_t otherRuns = 0;  // runs that did not write what they should
    timeEach(
        state, board,
        [&] {
          fresh.restore();
          before = fileStates(board);
        },
        [&] { return runOver(board); },
        [&] {
          if (filesWritten(before, fileStates(board)) != files) ++otherRuns;
        });
    if (otherRuns != 0) {
      state.SkipWithError(
          (std::to_string(otherRuns) + " runs did not write " + std::to_string(files) + " files")
              .c_str());
    }
  } catch (const std::exception& error) {
    state.SkipWithError(error.what());
  }
}

void addCostCounters(benchmark::State& state, const std::string& name, const Cost& total) {
  state.counters[name + "_ms"] =
      benchmark::Counter(total.wallSeconds * kMillisPerSecond, benchmark::Counter::kAvgIterations);
  state.counters[name + "_cpu_ms"] =
      benchmark::Counter(total.cpuSeconds * kMillisPerSecond, benchmark::Counter::kAvgIterations);
}

// The run after a file was uploaded to one area since the last run, which
// writes that list and its backup. Each is followed (not timed) by the
// next run, which writes the backup once more since it holds the list as
// it was before, and by a steady run, which writes nothing: they are
// reported as "next" and "steady", so the difference is taken between
// runs made one after the other.
void benchmarkOneChanged(benchmark::State& state, BoardShape shape) {
  try {
    const Board& board = preparedBoard(shape);
    const ListFile& changed = board.lists[board.lists.size() / 2];
    std::vector<FileState> before;
    std::size_t otherRuns = 0;  // runs that did not write the files they should
    // Runs `board` once, adding its cost to `total`; counts it as another
    // when it did not write `files` files.
    auto run = [&](Cost& total, std::size_t files) {
      before = fileStates(board);
      total += costOf([&] { runOver(board); });
      if (filesWritten(before, fileStates(board)) != files) ++otherRuns;
    };
    Cost next;
    Cost steady;
    timeEach(
        state, board,
        [&] {
          std::ofstream list(changed.list, std::ios::binary | std::ios::app);
          list << kUploadedEntry;
          list.close();
          if (!list) throw std::runtime_error(changed.list.string() + ": could not be changed");
          before = fileStates(board);
        },
        [&] { return runOver(board); },
        [&] {
          if (filesWritten(before, fileStates(board)) != kFilesOfOneList) ++otherRuns;
          run(next, 1);
          run(steady, 0);
        });
    addCostCounters(state, "next", next);
    addCostCounters(state, "steady", steady);
    if (otherRuns != 0) {
      state.SkipWithError(
          (std::to_string(otherRuns) + " runs did not write the files they should").c_str());
    }
  } catch (const std::exception& error) {
    state.SkipWithError(error.what());
  }
}

benchmark::internal::Benchmark* configured(benchmark::internal::Benchmark* benchmark,
                                           int repetitions = kRepetitions) {
  return benchmark->UseManualTime()
      ->Unit(benchmark::kMillisecond)
      ->Repetitions(repetitions)
      ->ReportAggregatesOnly(true);
}

// A run that writes every list of 10,000 areas takes 10 to 25 s here: once
// tells its cost per area well enough and keeps the whole benchmark within
// minutes.
int writingRepetitions(const BoardShape& shape) {
  return shape.areas >= kAreasWrittenOnce ? 1 : kRepetitions;
}

void registerSteadyAndBaselines(const BoardShape& shape) {
  const std::string name = shape.name();
  configured(benchmark::RegisterBenchmark(("baseline/" + name).c_str(), benchmarkBaseline, shape),
             writingRepetitions(shape));
  configured(benchmark::RegisterBenchmark(("read/" + name).c_str(), benchmarkRead, shape));
  configured(benchmark::RegisterBenchmark(("steady/" + name).c_str(), benchmarkSteady, shape));
}

}  // namespace

const std::vector<BoardShape>& runBoards() {
  static const std::vector<BoardShape> boards = {
      {10, 100},    {10, 1'000},   {10, 10'000}, {10, 100'000},  {100, 100},
      {100, 1'000}, {100, 10'000}, {1'000, 100}, kThousandAreas, kLargeList,
  };
  return boards;
}

const std::vector<BoardShape>& scaleBoards() {
  static const std::vector<BoardShape> boards = {
      {100, 20}, {1'000, 20}, {10'000, 20}, kManySmallLists};
  return boards;
}

const std::vector<BoardShape>& freshBoards() {
  static const std::vector<BoardShape> boards = [] {
    std::vector<BoardShape> shapes = {kOneChangedBoard};
    shapes.insert(shapes.end(), scaleBoards().begin(), scaleBoards().end());
    return shapes;
  }();
  return boards;
}

void registerRunBenchmarks() {
  for (const BoardShape& shape : runBoards()) registerSteadyAndBaselines(shape);
  for (const BoardShape& shape : freshBoards()) {
    const std::string name = shape.name();
    registerSteadyAndBaselines(shape);
    if (shape.name() == kOneChangedBoard.name()) {
      configured(
          benchmark::RegisterBenchmark(("changed/" + name).c_str(), benchmarkOneChanged, shape));
    }
    configured(benchmark::RegisterBenchmark(("first/" + name).c_str(), benchmarkFresh, shape, 0),
               writingRepetitions(shape));
    configured(benchmark::RegisterBenchmark(("second/" + name).c_str(), benchmarkFresh, shape, 1),
               writingRepetitions(shape));
  }
}

}  // namespace kelvato::bench
