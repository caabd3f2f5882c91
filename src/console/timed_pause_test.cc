/*
 * Runs tones and timed pauses against a fake host that records each sleep and tone and exposes its
 * clocks as plain numbers. A pause counts changes of the clock text, so its length depends on the
 * time of day at which it starts: tests set timeOfDayMicros for that and measure the outcome on
 * the monotonic clock. The click that opens a pause goes through the same queue as other tones, so
 * an earlier alarm can delay it.
 */
#include <gtest/gtest.h>

#include "base/failure.h"
#include "console/clock_text.h"
#include "console/console.h"
#include "test_support/fails_with.h"
#include "test_support/fake_host.h"

namespace kelvato {
namespace {

using support::FakeHost;

constexpr std::int64_t kNoon = 12LL * 3600 * 1'000'000;
// The PC's click and alarm beep, written out here rather than taken from
// the code's constants: 8000 Hz for half a tick, 200 Hz for ten ticks, a
// tick being 1/18.2 s.
constexpr double kClickHertzHere = 8000;
constexpr double kClickSeconds = 0.5 / 18.2;
constexpr double kAlarmHertzHere = 200;
constexpr double kAlarmTicksHere = 10;
constexpr double kAlarmSeconds = 10 / 18.2;

class TimedPause : public ::testing::Test {
 protected:
  /// The fake monotonic seconds that a pause of `seconds` took.
  double pauseLength(float seconds) {
    const double start = host.monotonic;
    console.TimedPause(seconds);
    return host.monotonic - start;
  }

  FakeHost host;
  Console console{host};
};

struct PauseCase {
  const char* what;
  std::int64_t start;  // time of day
  float seconds;
  double length;  // fake monotonic seconds
};

class PauseLength : public TimedPause, public ::testing::WithParamInterface<PauseCase> {};

TEST_P(PauseLength, LastsAsManyClockChanges) {
  const PauseCase& c = GetParam();
  host.timeOfDayMicros = c.start;
  const double length = pauseLength(c.seconds);
  EXPECT_NEAR(length, c.length, 1e-6) << c.what;
  // The first change comes between one microsecond and one second after the start, and the others
  // follow a second apart. A pause of n changes thus lasts more than n - 1 seconds and at most n.
  EXPECT_GT(length, c.seconds - 1) << c.what;
  EXPECT_LE(length, c.seconds) << c.what;
  EXPECT_EQ(host.sleeps.size(), static_cast<std::size_t>(c.seconds)) << "one sleep per change";
}

// The text changes at each half second. From noon the first change is 0.5 s away and two more
// follow, giving 2.5 s; from 23:59:59.2 it is 0.3 s away, then one more second gives 1.3 s.
INSTANTIATE_TEST_SUITE_P(
    Starts, PauseLength,
    ::testing::Values(PauseCase{"on the second", kNoon, 3, 2.5},
                      PauseCase{"just before the text changes", kNoon + 499'999, 3, 2.000001},
                      PauseCase{"just after the text changed", kNoon + 500'000, 3, 3.0},
                      PauseCase{"across midnight", 86'399LL * 1'000'000 + 200'000, 2, 1.3},
                      PauseCase{"the longest screen", kNoon + 499'000, 10, 9.001}));

TEST_F(TimedPause, FirstWaitOfAPauseJustBeforeTheChangeIsAlmostNothing) {
  host.timeOfDayMicros = kNoon + 499'999;
  console.TimedPause(3);
  // ASSERT, because front() on an empty vector is undefined.
  ASSERT_FALSE(host.sleeps.empty());
  EXPECT_LT(host.sleeps.front(), 0.001);
}

// The counter starts at 1 and must not exceed the limit, so 0.5 and negative values skip the loop
// just as 0 does.
TEST_F(TimedPause, BelowOneSecondGivesTheClickAndNoWait) {
  for (float seconds : {0.0f, 0.5f, -2.0f}) {
    FakeHost fresh;
    Console quick(fresh);
    quick.TimedPause(seconds);
    ASSERT_EQ(fresh.tones.size(), 1u) << seconds;
    EXPECT_EQ(fresh.tones[0].hertz, kClickHertzHere);
    EXPECT_DOUBLE_EQ(fresh.tones[0].seconds, kClickSeconds);
    EXPECT_TRUE(fresh.sleeps.empty()) << seconds;
  }
}

TEST_F(TimedPause, FlushesTheTerminalBeforeTheClick) {
  console.printText("Press nothing", LineEnd::kNo);
  console.TimedPause(0);
  // Guards the index size() - 2 below, which would wrap round on a shorter log.
  ASSERT_GE(host.operationLog.size(), 2u);
  EXPECT_EQ(host.operationLog[host.operationLog.size() - 2], "terminal");
  EXPECT_EQ(host.operationLog.back(), "tone");
  EXPECT_EQ(host.fakeTerminal().flushes, 1);
}

TEST_F(TimedPause, ClickFollowsAnAlarmStillSounding) {
  console.tone(kAlarmHertzHere, kAlarmTicksHere);
  console.TimedPause(0);
  ASSERT_EQ(host.tones.size(), 2u);
  EXPECT_DOUBLE_EQ(host.tones[0].seconds, kAlarmSeconds);
  // The click waits out the whole alarm, 10 / 18.2 or about 0.55 s, because no time passes between
  // the two calls.
  EXPECT_NEAR(host.tones[1].startedAt - host.tones[0].startedAt, kAlarmSeconds, 1e-6);
}

TEST_F(TimedPause, ToneAfterTheLastHasEndedStartsAtOnce) {
  console.tone(kAlarmHertzHere, kAlarmTicksHere);
  // One second is longer than the alarm's 0.55 s, so nothing is left to wait for.
  host.monotonic += 1;
  console.tone(kClickHertzHere, 0.5);
  EXPECT_TRUE(host.sleeps.empty());
  ASSERT_EQ(host.tones.size(), 2u);
  EXPECT_EQ(host.tones[1].startedAt, host.tones[0].startedAt + 1);
}

// The accepted range is 37 to 32767 Hz with no negative ticks; 36 and 32768 lie just outside it.
TEST_F(TimedPause, RefusesTonesOutOfRange) {
  struct Case {
    double hertz, ticks;
    const char* message;
  };
  for (const Case& c :
       {Case{36, 1, "tone of 36.000000 Hz for 1.000000 ticks is out of range"},
        Case{32768, 1, "tone of 32768.000000 Hz for 1.000000 ticks is out of range"},
        Case{440, -1, "tone of 440.000000 Hz for -1.000000 ticks is out of range"}}) {
    EXPECT_TRUE(
        failsWith(FailureKind::kIllegalCall, c.message, [&] { console.tone(c.hertz, c.ticks); }));
  }
  EXPECT_TRUE(host.tones.empty());
}

TEST_F(TimedPause, SignalDuringThePauseRaisesTheInterruption) {
  // The request stands before the pause begins, yet it is looked at only after a sleep, hence the
  // one sleep expected below.
  host.stop = StopRequest::kTerminate;
  EXPECT_TRUE(stopsWith(StopRequest::kTerminate, "interrupted by signal 15",
                        [&] { console.TimedPause(10); }));
  EXPECT_EQ(host.sleeps.size(), 1u) << "stopped after the first sleep";
}

// Nobody to read the screen: it is pushed out, and nothing sounds or waits.
TEST_F(TimedPause, NotHeldNothingSoundsOrWaits) {
  Console unheld(host, Holding::kNotHeld);
  unheld.printText("Shown all the same", LineEnd::kNo);
  unheld.tone(kAlarmHertzHere, kAlarmTicksHere);
  unheld.TimedPause(10);
  EXPECT_TRUE(host.tones.empty());
  EXPECT_TRUE(host.sleeps.empty());
  // The flush comes from TimedPause, since a print without a line end does not flush.
  EXPECT_EQ(host.fakeTerminal().flushes, 1);
  // The range check precedes the test for held screens, so silence does not hide a bad call.
  EXPECT_TRUE(failsWith(FailureKind::kIllegalCall,
                        "tone of 36.000000 Hz for 1.000000 ticks is out of range",
                        [&] { unheld.tone(36, 1); }))
      << "a wrong tone is wrong all the same";
}

TEST_F(TimedPause, ClockTextReadsTheHostClock) {
  // 7.5 seconds round up to 8.
  host.timeOfDayMicros = kNoon + 13 * 60 * 1'000'000LL + 7'500'000;
  EXPECT_EQ(clockTextAt(host.localTimeOfDayMicros()), "12:13:08");
}

}  // namespace
}  // namespace kelvato
