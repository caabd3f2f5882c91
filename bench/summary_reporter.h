#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "bench/board.h"

namespace kelvato::bench {

/// The console output of Google Benchmark, then a summary in Markdown: for
/// every board the steady state against its baselines, the first and
/// second run, the run after one list changed, the cost per area, and the
/// figures of the child-process benchmarks.
class SummaryReporter : public benchmark::ConsoleReporter {
 public:
  SummaryReporter();

  void ReportRuns(const std::vector<Run>& runs) override;
  void Finalize() override;

 private:
  struct Figure {
    double seconds = 0;  // real time of one iteration (the median when repeated)
    benchmark::UserCounters counters;

    double cpuSeconds() const;
  };

  /// The figure of benchmark "KIND/AxE", null when it did not run.
  const Figure* find(const std::string& kind, const BoardShape& shape) const;

  void printSteadyTable(std::ostream& out) const;
  void printFreshTable(std::ostream& out) const;
  void printChangedTable(std::ostream& out) const;
  void printPerAreaTable(std::ostream& out) const;
  void printProcessFigures(std::ostream& out) const;

  std::map<std::string, Figure> figures_;  // by benchmark name without its decorations
  std::vector<std::string> order_;
};

}  // namespace kelvato::bench
