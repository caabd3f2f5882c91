/*
 * Runs a table of times through the clock text and the wait until it next changes, checking both
 * results for each time because they must turn over at the same half second.
 */
#include "console/clock_text.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace kelvato {
namespace {

constexpr std::int64_t at(int hours, int minutes, int seconds, int micros = 0) {
  return ((hours * 60LL + minutes) * 60 + seconds) * kMicrosPerSecond + micros;
}

struct ClockCase {
  std::int64_t micros;
  const char* text;
  // Microseconds to the next half second; a time standing exactly on one has the full 1'000'000 to
  // go.
  std::int64_t untilChange;
};

class ClockText : public ::testing::TestWithParam<ClockCase> {};

TEST_P(ClockText, RoundsToTheNearestSecond) {
  EXPECT_EQ(clockTextAt(GetParam().micros), GetParam().text);
  EXPECT_EQ(microsUntilClockTextChanges(GetParam().micros), GetParam().untilChange);
}

// At 09:05:07.999999 the fraction rounds the text up to 08, and the last turn was 499'999 earlier,
// which leaves 500'001. For -600'000 the floored second is 23:59:59 with a fraction of 400'000, so
// nothing rounds up and the turn is 100'000 away.
INSTANTIATE_TEST_SUITE_P(
    Times, ClockText,
    ::testing::Values(ClockCase{at(0, 0, 0), "00:00:00", 500'000},
                      ClockCase{at(0, 0, 0, 499'999), "00:00:00", 1},
                      ClockCase{at(0, 0, 0, 500'000), "00:00:01", 1'000'000},
                      ClockCase{at(12, 0, 0, 499'999), "12:00:00", 1},
                      ClockCase{at(9, 5, 7, 999'999), "09:05:08", 500'001},
                      ClockCase{at(13, 59, 59, 600'000), "14:00:00", 900'000},
                      ClockCase{at(23, 59, 59, 400'000), "23:59:59", 100'000},
                      ClockCase{at(23, 59, 59, 500'000), "00:00:00", 1'000'000},
                      ClockCase{at(23, 59, 59, 600'000), "00:00:00", 900'000},
                      // Before midnight of the day the clock counts from.
                      ClockCase{-1, "00:00:00", 500'001}, ClockCase{-600'000, "23:59:59", 100'000},
                      ClockCase{-at(0, 0, 1, 500'000), "23:59:59", 1'000'000},
                      // Far from it, where adding half a second would overflow.
                      ClockCase{INT64_MAX, "04:00:55", 724'193},
                      ClockCase{INT64_MIN, "19:59:05", 275'808}));

}  // namespace
}  // namespace kelvato
