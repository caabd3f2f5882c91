/*
 * Checks that the conversion of a tick count to a time of day drops whole days and fractions of a
 * microsecond, and that the live clocks stay in range and never step back.
 */
#include "platform/win32/win32_clock.h"

#include <gtest/gtest.h>

#include "base/time_units.h"

namespace kelvato {
namespace {

constexpr std::uint64_t kTicksPerSecond = 10'000'000;
constexpr std::uint64_t kTicksPerDay = kTicksPerSecond * kSecondsPerDay;

TEST(Win32ClockTest, TimeOfDayFromLocalTicks) {
  // In the second case 2,500,007 ticks are 250,000 microseconds, the last 7 ticks dropped; in the
  // third the day's last tick gives 86,399,999,999.
  const struct {
    std::uint64_t ticks;
    std::int64_t micros;
  } cases[] = {
      {0, 0},
      {kTicksPerDay * 154'000 + 3661 * kTicksPerSecond + 2'500'007,
       3661 * kMicrosPerSecond + 250'000},
      {kTicksPerDay * 154'001 - 1, kMicrosPerDay - 1},
      {kTicksPerDay * 154'001, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(timeOfDayMicrosOfLocalTicks(c.ticks), c.micros) << c.ticks;
}

TEST(Win32ClockTest, ClocksReadSensibly) {
  const std::int64_t now = localTimeOfDayMicrosNow();
  EXPECT_GE(now, 0);
  EXPECT_LT(now, kMicrosPerDay);
  const double before = monotonicClockSeconds();
  EXPECT_GE(monotonicClockSeconds(), before);
}

}  // namespace
}  // namespace kelvato
