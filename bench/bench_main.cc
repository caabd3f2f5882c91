// kelvato_bench: the timing and memory figures of the program; see README.md.
#include <benchmark/benchmark.h>

#include "bench/board.h"
#include "bench/registry.h"
#include "bench/summary_reporter.h"

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  kelvato::bench::registerRunBenchmarks();
  kelvato::bench::registerProcessBenchmarks();
  kelvato::bench::SummaryReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  kelvato::bench::removeDiscarded();
  benchmark::Shutdown();
  return 0;
}
