// The speaker, the clock and the timed pause of the Console.

#include <cmath>
#include <string>

#include "base/failure.h"
#include "base/time_units.h"
#include "console/clock_text.h"
#include "console/console.h"
#include "host/stop_check.h"

namespace kelvato {

namespace {

constexpr double kLowestHertz = 37;
// A wait shorter than this is not worth a sleep.
constexpr double kShortestWaitSeconds = 1e-6;

}  // namespace

void Console::tone(double hertz, double ticks) {
  if (!(hertz >= kLowestHertz && hertz <= kHighestToneHertz) || !(ticks >= 0)) {
    raiseFailure(FailureKind::kIllegalCall, "tone of " + std::to_string(hertz) + " Hz for " +
                                                std::to_string(ticks) + " ticks is out of range");
  }
  if (holding_ == Holding::kNotHeld) return;
  // Tones queue: a new one waits for the one still sounding.
  for (double left = toneEnds_ - host_.monotonicSeconds(); left >= kShortestWaitSeconds;
       left = toneEnds_ - host_.monotonicSeconds()) {
    host_.sleepFor(left);
    stopIfRequested(host_);
  }
  const double seconds = ticks / kTicksPerSecond;
  host_.startTone(hertz, seconds);
  toneEnds_ = host_.monotonicSeconds() + seconds;
}

void Console::TimedPause(float seconds) {
  host_.terminal().flush();
  if (holding_ == Holding::kNotHeld) return;
  tone(kClickHertz, kClickTicks);
  const double limit = seconds;
  for (double counter = 1; counter <= limit; ++counter) {
    // One reading gives both the text and the time to its next change.
    std::int64_t micros = host_.localTimeOfDayMicros();
    const std::string first = clockTextAt(micros);
    while (clockTextAt(micros) == first) {
      // Sleep until the rounded second can next change instead of polling;
      // a sleep cut short, or a wall clock lagging the sleep's clock, only
      // means one more short sleep.
      const double wait = static_cast<double>(microsUntilClockTextChanges(micros));
      host_.sleepFor(wait / kMicrosPerSecond);
      stopIfRequested(host_);
      micros = host_.localTimeOfDayMicros();
    }
  }
}

}  // namespace kelvato
