#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

namespace kelvato::bench {

/// The console output of Google Benchmark, then a summary: for every board
/// the run against its baseline (bytes per second both ways and their
/// ratio), and the figures of the child-process benchmarks.
class SummaryReporter : public benchmark::ConsoleReporter {
 public:
  SummaryReporter();

  void ReportRuns(const std::vector<Run>& runs) override;
  void Finalize() override;

 private:
  struct Figure {
    double seconds = 0;  // real time of one iteration (the median when repeated)
    benchmark::UserCounters counters;
  };

  void printRunTable(std::ostream& out) const;
  void printProcessFigures(std::ostream& out) const;

  std::map<std::string, Figure> figures_;  // by benchmark name without its decorations
  std::vector<std::string> order_;
};

}  // namespace kelvato::bench
