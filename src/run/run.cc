#include "run/run.h"

#include <cstdint>
#include <exception>
#include <optional>
#include <string>

#include "base/exit_status.h"
#include "base/failure.h"
#include "console/console.h"
#include "format/number_text.h"
#include "rewrite/process_area.h"
#include "run/command_title.h"
#include "run/run_state.h"
#include "screens/error_screens.h"
#include "screens/start_end_screens.h"
#include "spitfire/area_file.h"
#include "spitfire/sf_path.h"

namespace kelvato {

namespace {

constexpr std::string_view kBoardBusy =
    "KELVATO: another run is working on this board; nothing was touched.";

/// Where the run goes after a failure's screen: on with the next area, or
/// out with an exit status.
using Continuation = std::optional<int>;
constexpr Continuation kNextArea = std::nullopt;

/// Tells the error stream what the screens cannot: which area, which file,
/// which operation, and the system's reason.
class ProblemLog {
 public:
  ProblemLog(Host& host, std::string_view programName) : host_(host), program_(programName) {}

  void report(std::string_view text, std::optional<float> areaNumber = std::nullopt) noexcept {
    try {
      std::string line = program_ + ": ";
      if (areaNumber) line += "area " + numberText(*areaNumber).substr(1) + ": ";
      host_.reportProblem(line + std::string(text));
    } catch (...) {
      // Nobody is left to tell; the screen and the exit status still do.
    }
  }

 private:
  Host& host_;
  std::string program_;
};

/// The run's one body: the state, the console and the log it reports to.
class Run {
 public:
  Run(Host& host, std::string_view programName, const RunSettings& settings)
      : host_(host),
        console_(host, settings.holding),
        log_(host, programName),
        titleText_(settings.titleText) {}

  int go();
  int endUnrouted(const Failure& failure);

 private:
  std::optional<int> start();
  /// The area a failure struck in, for the log: its number and name.
  struct InArea {
    float number;
    std::string_view name;
  };
  /// Where in the area loop a critical stop came: in area `area`, or while
  /// reading its record.
  struct StopPlace {
    float area;
    bool reading = false;
  };
  Continuation takeRoute(ErrorRoute route, const Failure& failure,
                         std::optional<InArea> area = std::nullopt,
                         std::optional<StopPlace> stop = std::nullopt);
  void reportStop(StopPlace stop) noexcept;
  Continuation processNextArea(const AreaRecord& record);
  void reportNotices(const AreaReport& report);
  void reportHostNotices(std::optional<float> areaNumber);
  void addAreaToTotals();

  Host& host_;
  Console console_;
  ProblemLog log_;
  RunState state_;
  std::optional<AreaFile> areas_;
  std::string_view titleText_;
  std::string title_;
};

/// Runs the screen of `route` for the failure being handled, and logs the
/// reason; a critical stop inside the area loop also tells where (`stop`,
/// else in `area`). An interruption, and a failure with no route, are
/// passed on.
Continuation Run::takeRoute(ErrorRoute route, const Failure& failure, std::optional<InArea> area,
                            std::optional<StopPlace> stop) {
  if (failure.kind() == FailureKind::kInterrupted) throw failure;
  std::optional<float> number;
  if (area) number = area->number;
  switch (route) {
    case ErrorRoute::kConfigMissing:
      log_.report(failure.message());
      ConfigMissingScreen(console_);
      return kExitConfigMissing;
    case ErrorRoute::kListMissing:
      log_.report(failure.message() + "; area skipped", number);
      AreaListMissingScreen(console_, area ? area->name : std::string_view());
      return kNextArea;
    case ErrorRoute::kCritical:
      log_.report(failure.message(), number);
      if (!stop && area) stop = StopPlace{area->number};
      if (stop) reportStop(*stop);
      CriticalErrorScreen(console_);
      return kExitFailed;
    case ErrorRoute::kNone:
      break;
  }
  throw failure;
}

/// "area 30 was not processed", "areas 10-30 were not processed".
std::string notProcessed(float first, std::uint64_t last) {
  const std::string from = numberText(first).substr(1);
  const std::string to = std::to_string(last);
  return from == to ? "area " + to + " was not processed"
                    : "areas " + from + "-" + to + " were not processed";
}

/// Where a critical stop left the board: the area it stopped at and the
/// areas it never reached, as many as the area file's size now gives.
void Run::reportStop(StopPlace stop) noexcept {
  std::optional<std::uint64_t> total;
  try {
    if (areas_) total = areas_->recordCount();
  } catch (const std::exception&) {
    // The size is only for the count; the line says what it can without it.
  }
  const std::string number = numberText(stop.area).substr(1);
  const bool past = total && stop.area > static_cast<float>(*total);
  const bool last = total && stop.area == static_cast<float>(*total);
  std::string line;
  if (stop.reading) {
    if (past) {
      line = "the run stopped after the last area";
    } else if (!total) {
      line = "the run stopped reading area " + number +
             "; it and the areas after it were not processed";
    } else {
      line = "the run stopped reading area " + number + " of " + std::to_string(*total) + "; " +
             notProcessed(stop.area, *total);
    }
  } else if (past || last) {
    line = "the run stopped at area " + number + ", the last";
  } else if (!total) {
    line = "the run stopped at area " + number + "; the areas after it were not processed";
  } else {
    line = "the run stopped at area " + number + " of " + std::to_string(*total) + "; " +
           notProcessed(stop.area + 1, *total);
  }
  log_.report(line);
}

void Run::addAreaToTotals() {
  state_.totals.totalBytes += state_.counts.areaBytes;
  state_.totals.totalFiles += state_.counts.areaFiles;
}

/// Banner, then the area file: proved to exist, opened for records, and
/// locked against a second run. An exit status when the run cannot go on.
std::optional<int> Run::start() {
  try {
    host_.checkSettings();
  } catch (const Failure& failure) {
    if (failure.kind() == FailureKind::kInterrupted) throw;
    // A drive map that cannot be read: nothing is shown or touched.
    reportHostNotices(std::nullopt);
    log_.report(failure.message());
    return kExitConfigMissing;
  }
  // What the host found in its settings before the run (a misspelt variable).
  reportHostNotices(std::nullopt);
  try {
    showBanner(console_);
    const std::string areaPath = areaFilePath(host_);
    armRoute(state_, ErrorRoute::kConfigMissing);
    testAreaFileExists(host_, areaPath);
    armRoute(state_, ErrorRoute::kCritical);
    areas_.emplace(host_, areaPath);
    const bool locked = areas_->tryLock(true);
    // Who holds the board, or a lock it could not take as it should.
    reportHostNotices(std::nullopt);
    if (!locked) {
      console_.printText(kBoardBusy, LineEnd::kYes);
      log_.report("another run is working on this board; nothing was touched");
      return kExitBusy;
    }
    title_ = commandTitle(titleText_);
  } catch (const Failure& failure) {
    // No area to go on with before the area file is open.
    return takeRoute(state_.route, failure).value_or(kExitFailed);
  }
  return std::nullopt;
}

/// Passes on what the area and the host have to tell, in the order it happened.
void Run::reportNotices(const AreaReport& report) {
  const float number = state_.totals.areaNumber;
  for (const std::string& notice : report.notices) log_.report(notice, number);
  reportHostNotices(number);
}

void Run::reportHostNotices(std::optional<float> areaNumber) {
  try {
    for (std::string notice = host_.nextNotice(); !notice.empty(); notice = host_.nextNotice()) {
      log_.report(notice, areaNumber);
    }
  } catch (const Failure&) {
    // A notice that cannot be had is one fewer line; the run goes on.
  }
}

Continuation Run::processNextArea(const AreaRecord& record) {
  state_.totals.areaNumber += 1;
  AreaReport report;
  try {
    processArea(host_, console_, record, state_.totals.areaNumber, title_, report);
  } catch (const Failure& failure) {
    state_.counts = report.counts;
    reportNotices(report);
    return takeRoute(routeFor(report.stage), failure,
                     InArea{state_.totals.areaNumber, record.name});
  }
  state_.counts = report.counts;
  reportNotices(report);
  return kNextArea;
}

int Run::go() {
  if (std::optional<int> end = start()) return *end;
  AreaCursor cursor;
  for (;; advance(cursor)) {
    AreaRead read;
    try {
      read = areas_->readAreaRecord(cursor);
    } catch (const Failure& failure) {
      // Reading a record is no area's business: whatever the area before
      // it did, a failure here is critical, so a device that went away
      // ends the run.
      return takeRoute(ErrorRoute::kCritical, failure, std::nullopt,
                       StopPlace{state_.totals.areaNumber + 1, true})
          .value_or(kExitFailed);
    }
    addAreaToTotals();
    if (read.atEnd) break;
    if (Continuation end = processNextArea(read.record)) return *end;
  }
  try {
    areas_->closeAreaFile();
    printSummary(console_, state_.totals.areaNumber, state_.totals.totalFiles,
                 state_.totals.totalBytes);
    console_.printEmptyLine();
  } catch (const Failure& failure) {
    // Past the end of the area file there is no next area to go on with.
    return takeRoute(ErrorRoute::kCritical, failure).value_or(kExitFailed);
  }
  return kExitDone;
}

/// The one-line report of a failure that no screen took, or of an interruption.
int Run::endUnrouted(const Failure& failure) {
  const bool interrupted = failure.kind() == FailureKind::kInterrupted;
  const int number = stopNumber(failure.stop());
  log_.report(interrupted ? "interrupted by signal " + std::to_string(number) +
                                "; every list is whole, stopping"
                          : failure.message());
  try {
    const Screen& screen = console_.screen();
    if (screen.column != 1 || screen.pending) console_.printEmptyLine();
    console_.printText(interrupted ? "KELVATO interrupted (signal " + std::to_string(number) +
                                         "); every list is whole, stopping."
                                   : "KELVATO stopped: " + failure.message(),
                       LineEnd::kYes);
  } catch (const std::exception&) {
    // The console itself is failing; the exit status still tells.
  }
  return interrupted ? kExitSignalBase + number : kExitFailed;
}

}  // namespace

std::string areaFilePath(Host& host) {
  return joinSfPath(host.environment("SFPATH"), "SFFAREA.DAT");
}

int runBoard(Host& host, std::string_view programName, const RunSettings& settings) {
  Run run(host, programName, settings);
  try {
    return run.go();
  } catch (const Failure& failure) {
    return run.endUnrouted(failure);
  } catch (const std::exception& error) {
    return run.endUnrouted(Failure(FailureKind::kIo, error.what()));
  }
}

}  // namespace kelvato
