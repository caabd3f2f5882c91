/*
 * Runs the three error screens and the closing summary on a fake host and checks what is heard,
 * how long each screen holds and whether it clears the display. One parameterised test does the
 * work: a case gives the screen as a callable plus its expected tones, hold and clearing, and the
 * fake host's records are compared with them afterwards. The hold is measured from the last tone
 * to the host's time of day on return, in changes of the clock text rather than in elapsed
 * seconds.
 */
#include "screens/error_screens.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "screens/start_end_screens.h"
#include "test_support/fake_host.h"

namespace kelvato {
namespace {

// The PC's sounds and holds, written out here rather than taken from the
// code's constants, so a changed pitch, length or hold fails.
constexpr double kTickSeconds = 1 / 18.2;
constexpr double kAlarmHertzHere = 200;
constexpr double kAlarmSeconds = 10 * kTickSeconds;
constexpr double kClickHertzHere = 8000;
constexpr double kClickSeconds = 0.5 * kTickSeconds;

struct Sound {
  double hertz;
  double seconds;
};

struct ScreenCase {
  const char* what;
  std::function<void(Console&)> show;
  std::vector<Sound> sounds;
  int holdSeconds;  // clock-text changes waited for after the click
  bool clears;
};

/// How many times the clock text ("hh:mm:ss", seconds rounded) changes
/// after time of day `from` up to and including `to`, in microseconds.
std::int64_t clockChanges(std::int64_t from, std::int64_t to) {
  // Taking off half a second makes whole-second division step where the rounded text changes. From
  // 12:00:00.123456 to 12:00:09.5 gives 43209 - 43199 = 10. Both times must lie in one day and at
  // least half a second into it, as integer division truncates towards zero.
  constexpr std::int64_t kSecond = 1'000'000;
  constexpr std::int64_t kHalf = 500'000;
  return (to - kHalf) / kSecond - (from - kHalf) / kSecond;
}

class ScreenSounds : public ::testing::TestWithParam<ScreenCase> {};

TEST_P(ScreenSounds, SoundAndHoldAsThePcDid) {
  const ScreenCase& c = GetParam();
  support::FakeHost host;
  host.timeOfDayMicros = 12LL * 3600 * 1'000'000 + 123'456;
  std::int64_t clickAt = 0;
  // Each tone overwrites the time, so after the run it belongs to the last one, the click.
  host.onOperation = [&](long) {
    if (host.operationLog.back() == "tone") clickAt = host.timeOfDayMicros;
  };
  Console console(host);
  c.show(console);
  ASSERT_EQ(host.tones.size(), c.sounds.size()) << c.what;
  for (std::size_t i = 0; i < c.sounds.size(); ++i) {
    EXPECT_DOUBLE_EQ(host.tones[i].hertz, c.sounds[i].hertz) << c.what << " tone " << i;
    EXPECT_DOUBLE_EQ(host.tones[i].seconds, c.sounds[i].seconds) << c.what << " tone " << i;
  }
  // The summary makes the click alone, so there is no alarm to wait for.
  if (c.sounds.size() == 2) {
    EXPECT_NEAR(host.tones[1].startedAt - host.tones[0].startedAt, kAlarmSeconds, 1e-9)
        << c.what << ": the click waits for the alarm to end";
  }
  EXPECT_EQ(clockChanges(clickAt, host.timeOfDayMicros), c.holdSeconds) << c.what;
  EXPECT_EQ(host.fakeTerminal().clears, c.clears ? 1 : 0) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Screens, ScreenSounds,
    ::testing::Values(
        ScreenCase{"configuration missing",
                   ConfigMissingScreen,
                   {{kAlarmHertzHere, kAlarmSeconds}, {kClickHertzHere, kClickSeconds}},
                   10,
                   true},
        ScreenCase{"list missing",
                   [](Console& c) { AreaListMissingScreen(c, "Games"); },
                   {{kAlarmHertzHere, kAlarmSeconds}, {kClickHertzHere, kClickSeconds}},
                   5,
                   false},
        ScreenCase{"critical",
                   CriticalErrorScreen,
                   {{kAlarmHertzHere, kAlarmSeconds}, {kClickHertzHere, kClickSeconds}},
                   10,
                   true},
        ScreenCase{"summary",
                   [](Console& c) { printSummary(c, 1, 2, 3); },
                   {{kClickHertzHere, kClickSeconds}},
                   3,
                   false}));

}  // namespace
}  // namespace kelvato
