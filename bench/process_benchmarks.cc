// The real kelvato2 (and kelvato1) as a child process.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <exception>
#include <filesystem>
#include <string>
#include <utility>

#include "bench/bench_paths.h"
#include "bench/child_process.h"
#include "bench/registry.h"

namespace kelvato::bench {

namespace {

constexpr double kKibPerMib = 1024;
constexpr int kPauseRuns = 3;
constexpr int kStartupRuns = 30;
// A small board, to show what the memory is when the lists are not large.
const BoardShape kSmallBoard{10, 100};

// kelvato1 finds its module beside it through PATH. The skipped area's line
// on the error stream is left out of the report.
ChildCommand programCommand(const std::filesystem::path& program, const Board& board) {
  ChildCommand command{{program.string(), "BENCHMARK", "BOARD"}, board.environment(), true};
  const char* path = std::getenv("PATH");
  command.environment.emplace_back(
      "PATH", program.parent_path().string() + (path != nullptr ? std::string(":") + path : ""));
  return command;
}

void benchmarkMemory(benchmark::State& state, BoardShape shape) {
  try {
    const Board& board = preparedBoard(shape);
    ChildUsage usage;
    for (auto _ : state) {
      usage = runChild(programCommand(kKelvato2, board));
      state.SetIterationTime(usage.wallSeconds);
    }
    if (usage.exitStatus != 0) state.SkipWithError("kelvato2 did not end with status 0");
    state.counters["VmHWM_MiB"] = static_cast<double>(usage.peakResidentKib) / kKibPerMib;
    state.counters["maxrss_MiB"] = static_cast<double>(usage.maxResidentKib) / kKibPerMib;
    state.counters["list_MB"] = static_cast<double>(board.listBytes) / 1e6;
    state.counters["cpu_s"] = usage.cpuSeconds;
  } catch (const std::exception& error) {
    state.SkipWithError(error.what());
  }
}

/// Which state of the big-list board a dry run is measured over.
enum class DryRunBoard {
  kSettled,  // run over before: the backup and the list would come out the same
  kNew,      // as generated: the backup and the new list are written in full
};

// The dry run's scratch files go under the benchmark's own directory, whose
// room bench.sh checks, rather than the machine's /tmp.
void benchmarkDryRunMemory(benchmark::State& state, DryRunBoard which) {
  try {
    const Board& board =
        which == DryRunBoard::kNew ? newBoard(kLargeList) : preparedBoard(kLargeList);
    const std::filesystem::path scratch = kScratch / "dry-run-tmp";
    std::filesystem::create_directories(scratch);
    ChildCommand command = programCommand(kKelvato2, board);
    command.arguments.insert(command.arguments.begin() + 1, "--dry-run");
    command.environment.emplace_back("TMPDIR", scratch.string());
    ChildUsage usage;
    for (auto _ : state) {
      usage = runChild(command);
      state.SetIterationTime(usage.wallSeconds);
    }
    if (usage.exitStatus != 0) state.SkipWithError("the dry run did not end with status 0");
    if (currentListBytes(board) != board.listBytes) state.SkipWithError("a list changed size");
    for (const ListFile& file : board.lists) {
      if (which == DryRunBoard::kNew && std::filesystem::exists(file.backup)) {
        state.SkipWithError("the dry run made a backup");
      }
    }
    if (!std::filesystem::is_empty(scratch)) state.SkipWithError("a scratch file was left");
    state.counters["VmHWM_MiB"] = static_cast<double>(usage.peakResidentKib) / kKibPerMib;
    state.counters["list_MB"] = static_cast<double>(board.listBytes) / 1e6;
    state.counters["cpu_s"] = usage.cpuSeconds;
  } catch (const std::exception& error) {
    state.SkipWithError(error.what());
  }
}

void benchmarkPauses(benchmark::State& state) {
  try {
    double cpuSeconds = 0;
    // Standard output is /dev/null, where the pause is held only on request.
    ChildCommand command = programCommand(kKelvato2, emptyBoard());
    command.environment.emplace_back("KELVATO_HOLD", "1");
    for (auto _ : state) {
      const ChildUsage usage = runChild(command);
      if (usage.exitStatus != 0) state.SkipWithError("kelvato2 did not end with status 0");
      state.SetIterationTime(usage.wallSeconds);
      cpuSeconds += usage.cpuSeconds;
    }
    state.counters["cpu_ms"] =
        benchmark::Counter(cpuSeconds * 1e3, benchmark::Counter::kAvgIterations);
  } catch (const std::exception& error) {
    state.SkipWithError(error.what());
  }
}

void benchmarkStartup(benchmark::State& state, std::filesystem::path program) {
  try {
    for (auto _ : state) {
      state.SetIterationTime(secondsToFirstLine(programCommand(program, emptyBoard())));
    }
  } catch (const std::exception& error) {
    state.SkipWithError(error.what());
  }
}

}  // namespace

void registerProcessBenchmarks() {
  for (const BoardShape& shape : {kSmallBoard, kThousandAreas, kLargeList}) {
    benchmark::RegisterBenchmark(("memory/kelvato2/" + shape.name()).c_str(), benchmarkMemory,
                                 shape)
        ->Iterations(1)
        ->UseManualTime()
        ->Unit(benchmark::kSecond);
  }
  for (const auto& [suffix, which] :
       {std::pair{"", DryRunBoard::kSettled}, std::pair{"-new", DryRunBoard::kNew}}) {
    benchmark::RegisterBenchmark(("memory/kelvato2-dry-run/" + kLargeList.name() + suffix).c_str(),
                                 benchmarkDryRunMemory, which)
        ->Iterations(1)
        ->UseManualTime()
        ->Unit(benchmark::kSecond);
  }
  benchmark::RegisterBenchmark("pause/kelvato2/empty", benchmarkPauses)
      ->Iterations(kPauseRuns)
      ->UseManualTime()
      ->Unit(benchmark::kSecond);
  for (const std::filesystem::path& program : {kKelvato2, kKelvato1}) {
    benchmark::RegisterBenchmark(("startup/" + program.filename().string()).c_str(),
                                 benchmarkStartup, program)
        ->Iterations(kStartupRuns)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
  }
}

}  // namespace kelvato::bench
