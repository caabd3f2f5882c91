/*
 * Collects one figure per benchmark while Google Benchmark runs, then prints Markdown tables that
 * set those figures side by side. ReportRuns fills figures_ and order_ from each batch and hands
 * the batch on to the console reporter; Finalize, which the library calls after the last batch,
 * only reads them. The tables find figures by the names that registerRunBenchmarks gives and read
 * counters that the benchmarks set by name, so a name changed on one side must change on the
 * other. Real times are held in seconds and converted when printed.
 */
#include "bench/summary_reporter.h"

#include <cstdio>
#include <initializer_list>

#include "bench/registry.h"

namespace kelvato::bench {

namespace {

constexpr const char* kMedian = "median";
constexpr double kMillisPerSecond = 1e3;
constexpr double kMicrosPerSecond = 1e6;
constexpr const char* kMissing = "-";

// printf ignores arguments its format does not use, so `b` can stay 0 for a format with one
// number. Text beyond 63 characters would be cut.
std::string formatted(const char* format, double a, double b = 0) {
  char text[64];
  std::snprintf(text, sizeof text, format, a, b);
  return text;
}

std::string millis(double seconds) { return formatted("%.1f", seconds * kMillisPerSecond); }

// A divisor of 0, such as the CPU time of a figure without cpu_ms, prints as inf or nan and does
// not stop the report.
std::string ratio(double a, double b) { return formatted("%.2f", a / b); }

// The boards of the steady-state table: the run boards, then those also
// timed fresh.
std::vector<BoardShape> steadyBoards() {
  // A copy, since runBoards() hands out a shared static vector.
  std::vector<BoardShape> shapes = runBoards();
  shapes.insert(shapes.end(), freshBoards().begin(), freshBoards().end());
  return shapes;
}

void printRow(std::ostream& out, const std::string& board,
              std::initializer_list<std::string> cells) {
  out << "| " << board;
  for (const std::string& cell : cells) out << " | " << cell;
  out << " |\n";
}

}  // namespace

double SummaryReporter::Figure::cpuSeconds() const {
  const auto cpu = counters.find("cpu_ms");
  return cpu == counters.end() ? 0 : cpu->second.value / kMillisPerSecond;
}

// OO_Tabular alone lines the counters up in columns and leaves colour off.
SummaryReporter::SummaryReporter() : ConsoleReporter(OO_Tabular) {}

void SummaryReporter::ReportRuns(const std::vector<Run>& runs) {
  for (const Run& run : runs) {
    // A failed run leaves no figure behind, and zero iterations would be a zero divisor below.
    if (run.error_occurred || run.iterations == 0) continue;
    const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == kMedian;
    // The mean, the deviation and the like are dropped before try_emplace, so they cannot claim
    // the entry.
    if (run.run_type == Run::RT_Aggregate && !median) continue;
    // function_name lacks the suffixes for repetitions and manual time, which the keys built in
    // find() do not have either.
    const std::string& name = run.run_name.function_name;
    // With three plain repetitions and then a median, the first run fills the entry, the next two
    // leave it alone and the median overwrites it. A benchmark run once has no median and keeps
    // its single run. order_ grows only with a new entry, so it holds no duplicates.
    auto [at, added] = figures_.try_emplace(name);
    if (added) order_.push_back(name);
    // A median, when there is one, stands for the repetitions.
    if (added || median) {
      at->second = {run.real_accumulated_time / static_cast<double>(run.iterations), run.counters};
    }
  }
  // The console gets the whole batch, including the failed runs and aggregates skipped above.
  ConsoleReporter::ReportRuns(runs);
}

void SummaryReporter::Finalize() {
  std::ostream& out = GetOutputStream();
  printSteadyTable(out);
  printFreshTable(out);
  printChangedTable(out);
  printPerAreaTable(out);
  printProcessFigures(out);
  ConsoleReporter::Finalize();
}

// The pointer stays valid while other figures are added, as map nodes do not move and nothing is
// erased.
const SummaryReporter::Figure* SummaryReporter::find(const std::string& kind,
                                                     const BoardShape& shape) const {
  const auto figure = figures_.find(kind + "/" + shape.name());
  return figure == figures_.end() ? nullptr : &figure->second;
}

void SummaryReporter::printSteadyTable(std::ostream& out) const {
  out << "\nSteady state (a run that writes nothing, pauses out) against the same-work and the "
         "read-only baseline, median real time; CPU is user + system\n"
      << "| board (areas x entries) | lists MB | steady ms | same-work ms | read-only ms "
         "| steady / same-work | steady / read-only | steady CPU ms | same-work CPU ms "
         "| read-only CPU ms | CPU steady / same-work |\n"
      << "|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|\n";
  for (const BoardShape& shape : steadyBoards()) {
    const Figure* steady = find("steady", shape);
    const Figure* same = find("baseline", shape);
    const Figure* read = find("read", shape);
    // The ratios need all three figures, so a benchmark filter that leaves one out drops the row.
    if (steady == nullptr || same == nullptr || read == nullptr) continue;
    // at() throws when a counter is absent; timeEach sets list_MB for the steady runs.
    printRow(out, shape.name(),
             {formatted("%.1f", steady->counters.at("list_MB")), millis(steady->seconds),
              millis(same->seconds), millis(read->seconds), ratio(steady->seconds, same->seconds),
              ratio(steady->seconds, read->seconds), millis(steady->cpuSeconds()),
              millis(same->cpuSeconds()), millis(read->cpuSeconds()),
              ratio(steady->cpuSeconds(), same->cpuSeconds())});
  }
}

void SummaryReporter::printFreshTable(std::ostream& out) const {
  out << "\nFirst run over a fresh board (everything written), second run (every backup "
         "written again), steady state (nothing written), median real time\n"
      << "| board (areas x entries) | first ms | second ms | steady ms | same-work ms "
         "| first / same-work | second / same-work | first CPU ms | second CPU ms "
         "| steady CPU ms |\n"
      << "|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|\n";
  for (const BoardShape& shape : freshBoards()) {
    const Figure* first = find("first", shape);
    const Figure* second = find("second", shape);
    const Figure* steady = find("steady", shape);
    const Figure* same = find("baseline", shape);
    if (first == nullptr || second == nullptr || steady == nullptr || same == nullptr) continue;
    printRow(out, shape.name(),
             {millis(first->seconds), millis(second->seconds), millis(steady->seconds),
              millis(same->seconds), ratio(first->seconds, same->seconds),
              ratio(second->seconds, same->seconds), millis(first->cpuSeconds()),
              millis(second->cpuSeconds()), millis(steady->cpuSeconds())});
  }
}

void SummaryReporter::printChangedTable(std::ostream& out) const {
  const Figure* changed = find("changed", kOneChangedBoard);
  const Figure* same = find("baseline", kOneChangedBoard);
  if (changed == nullptr || same == nullptr) return;
  auto counter = [&](const char* name) { return changed->counters.at(name).value; };
  const double lists = same->counters.at("lists");
  // Both values come from the changed benchmark's own counters, taken right after each timed run,
  // and not from "steady/". They are already milliseconds per iteration, so they are printed
  // without millis().
  const double steady = counter("steady_ms");
  const double next = counter("next_ms");
  out << "\nOne list changed since the last run (its list and backup written), the next run (its "
         "backup written again) and a steady run after them, in turn; median of the changed "
         "runs' real time, means of the others\n"
      << "| board (areas x entries) | changed ms | next ms | steady ms | changed - steady ms "
         "| next - steady ms | same-work ms per list | changed CPU ms | next CPU ms "
         "| steady CPU ms |\n"
      << "|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|\n";
  // The changed time is scaled before the subtraction because `steady` is in milliseconds: 0.05 s
  // against 30 ms gives 20.0.
  printRow(out, kOneChangedBoard.name(),
           {millis(changed->seconds), formatted("%.1f", next), formatted("%.1f", steady),
            formatted("%.1f", changed->seconds * kMillisPerSecond - steady),
            formatted("%.1f", next - steady), millis(same->seconds / lists),
            millis(changed->cpuSeconds()), formatted("%.1f", counter("next_cpu_ms")),
            formatted("%.1f", counter("steady_cpu_ms"))});
}

void SummaryReporter::printPerAreaTable(std::ostream& out) const {
  out << "\nCost per area, wall µs / CPU µs (median real time and CPU divided by the areas)\n"
      << "| board (areas x entries) | steady | read-only | same-work | first | second |\n"
      << "|---|---:|---:|---:|---:|---:|\n";
  for (const BoardShape& shape : scaleBoards()) {
    // A missing benchmark costs only its own cell, so the row stays. For example, 0.25 s over
    // 1,000 areas gives 250 µs.
    auto perArea = [&](const char* kind) {
      const Figure* figure = find(kind, shape);
      if (figure == nullptr) return std::string(kMissing);
      return formatted("%.0f / %.0f", figure->seconds * kMicrosPerSecond / shape.areas,
                       figure->cpuSeconds() * kMicrosPerSecond / shape.areas);
    };
    printRow(out, shape.name(),
             {perArea("steady"), perArea("read"), perArea("baseline"), perArea("first"),
              perArea("second")});
  }
}

void SummaryReporter::printProcessFigures(std::ostream& out) const {
  out << "\nkelvato2 as a child process\n| benchmark | wall time | figures |\n|---|---:|---|\n";
  // order_ keeps the order in which the benchmarks first reported; walking figures_ would sort
  // them by name.
  for (const std::string& name : order_) {
    if (!name.starts_with("memory/") && !name.starts_with("pause/") &&
        !name.starts_with("startup/")) {
      continue;
    }
    const Figure& figure = figures_.at(name);
    // The unit follows the size: 0.0125 prints as "12.50 ms", 1.5 as "1.50 s".
    out << "| " << name << " | "
        << (figure.seconds < 1 ? formatted("%.2f ms", figure.seconds * 1e3)
                               : formatted("%.2f s", figure.seconds))
        << " |";
    // The counters share the last cell as name and value pairs, so benchmarks with different
    // counters fit one table.
    for (const auto& [counter, value] : figure.counters) {
      out << " " << counter << formatted(" %.4g", value.value);
    }
    out << " |\n";
  }
}

}  // namespace kelvato::bench
