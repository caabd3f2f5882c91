#include "bench/summary_reporter.h"

#include <cstdio>
#include <ostream>

#include "bench/registry.h"

namespace kelvato::bench {

namespace {

constexpr const char* kMedian = "median";

std::string formatted(const char* format, double a, double b = 0, double c = 0, double d = 0,
                      double e = 0, double f = 0) {
  char text[256];
  std::snprintf(text, sizeof text, format, a, b, c, d, e, f);
  return text;
}

}  // namespace

SummaryReporter::SummaryReporter() : ConsoleReporter(OO_Tabular) {}

void SummaryReporter::ReportRuns(const std::vector<Run>& runs) {
  for (const Run& run : runs) {
    if (run.error_occurred || run.iterations == 0) continue;
    const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == kMedian;
    if (run.run_type == Run::RT_Aggregate && !median) continue;
    const std::string& name = run.run_name.function_name;
    auto [at, added] = figures_.try_emplace(name);
    if (added) order_.push_back(name);
    // A median, when there is one, stands for the repetitions.
    if (added || median) {
      at->second = {run.real_accumulated_time / static_cast<double>(run.iterations), run.counters};
    }
  }
  ConsoleReporter::ReportRuns(runs);
}

void SummaryReporter::Finalize() {
  std::ostream& out = GetOutputStream();
  printRunTable(out);
  printProcessFigures(out);
  ConsoleReporter::Finalize();
}

void SummaryReporter::printRunTable(std::ostream& out) const {
  out << "\nFull run (runProgram, pauses out) against the baseline copy, median real time\n"
      << "| board (areas x entries) | lists MB | run ms | baseline ms | run MB/s | baseline MB/s "
         "| run / baseline |\n"
      << "|---|---:|---:|---:|---:|---:|---:|\n";
  for (const BoardShape& shape : runBoards()) {
    const auto run = figures_.find("run/" + shape.name());
    const auto baseline = figures_.find("baseline/" + shape.name());
    if (run == figures_.end() || baseline == figures_.end()) continue;
    const double megabytes = run->second.counters.at("list_MB");
    const double runSeconds = run->second.seconds;
    const double baseSeconds = baseline->second.seconds;
    out << "| " << shape.name()
        << formatted(" | %.1f | %.1f | %.1f | %.0f | %.0f | %.2f |\n", megabytes, runSeconds * 1e3,
                     baseSeconds * 1e3, megabytes / runSeconds, megabytes / baseSeconds,
                     runSeconds / baseSeconds);
  }
}

void SummaryReporter::printProcessFigures(std::ostream& out) const {
  out << "\nkelvato2 as a child process\n| benchmark | wall time | figures |\n|---|---:|---|\n";
  for (const std::string& name : order_) {
    if (name.starts_with("run/") || name.starts_with("baseline/")) continue;
    const Figure& figure = figures_.at(name);
    out << "| " << name << " | "
        << (figure.seconds < 1 ? formatted("%.2f ms", figure.seconds * 1e3)
                               : formatted("%.2f s", figure.seconds))
        << " |";
    for (const auto& [counter, value] : figure.counters) {
      out << " " << counter << formatted(" %.4g", value.value);
    }
    out << " |\n";
  }
}

}  // namespace kelvato::bench
