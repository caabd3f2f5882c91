/*
 * Checks roundToWhole with two value tables, one for inputs that must give an exact whole number
 * and one for inputs that must raise kOverflow. Each row carries its own range, so the same value
 * can pass as a position and fail as a column, as 32768 does. The failing rows also pin the full
 * message text.
 */
#include "format/round_to_whole.h"

#include <gtest/gtest.h>

#include <limits>

#include "test_support/fails_with.h"

namespace kelvato {
namespace {

struct RoundCase {
  double value;
  WholeRange range;
  std::int32_t whole;
};

class RoundToWhole : public ::testing::TestWithParam<RoundCase> {};

TEST_P(RoundToWhole, GoesToNearestTiesEven) {
  const RoundCase& c = GetParam();
  EXPECT_EQ(roundToWhole(c.value, c.range), c.whole);
}

// 25.5 and 26.5 both give 26, which rounding half up or half away from zero would not do. The
// negative ties show that evenness decides below zero too: -2.5 goes up to -2 and -3.5 down to -4.
// The lowest position is written as a subtraction because 2147483648 on its own does not fit a
// 32-bit int.
INSTANTIATE_TEST_SUITE_P(
    Values, RoundToWhole,
    ::testing::Values(
        RoundCase{26.5, WholeRange::kColumn, 26}, RoundCase{25.5, WholeRange::kColumn, 26},
        RoundCase{1.5, WholeRange::kColumn, 2}, RoundCase{0.5, WholeRange::kColumn, 0},
        RoundCase{2.5, WholeRange::kColumn, 2}, RoundCase{-2.5, WholeRange::kColumn, -2},
        RoundCase{-3.5, WholeRange::kColumn, -4}, RoundCase{2.4999, WholeRange::kColumn, 2},
        RoundCase{2.5001, WholeRange::kColumn, 3}, RoundCase{-0.4, WholeRange::kColumn, 0},
        RoundCase{32767.0, WholeRange::kColumn, 32767},
        RoundCase{-32768.0, WholeRange::kColumn, -32768},
        // Ties at the edges: to even, so still inside.
        RoundCase{-32768.5, WholeRange::kColumn, -32768},
        RoundCase{32766.5, WholeRange::kColumn, 32766},
        RoundCase{32768.0, WholeRange::kPosition, 32768},
        RoundCase{2147483647.0, WholeRange::kPosition, 2147483647},
        RoundCase{-2147483648.0, WholeRange::kPosition, -2147483647 - 1},
        RoundCase{2147483646.5, WholeRange::kPosition, 2147483646},
        RoundCase{1234567.5, WholeRange::kPosition, 1234568}));

struct OverflowCase {
  double value;
  WholeRange range;
  const char* message;
};

class RoundToWholeOverflow : public ::testing::TestWithParam<OverflowCase> {};

TEST_P(RoundToWholeOverflow, Fails) {
  const OverflowCase& c = GetParam();
  EXPECT_TRUE(
      failsWith(FailureKind::kOverflow, c.message, [&c] { roundToWhole(c.value, c.range); }));
}

constexpr double kInfinity = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The range is checked after rounding: 32767.5 ties to the even 32768, one past the column's top,
// while -32768.5 ties to -32768 and so stands in the passing table. Infinities and NaN skip the
// rounding and fail in the range comparison.
INSTANTIATE_TEST_SUITE_P(
    OutOfRange, RoundToWholeOverflow,
    ::testing::Values(
        OverflowCase{32768.0, WholeRange::kColumn, "32768 does not fit a whole-number column"},
        OverflowCase{32767.5, WholeRange::kColumn, "32767.5 does not fit a whole-number column"},
        OverflowCase{-32769.0, WholeRange::kColumn, "-32769 does not fit a whole-number column"},
        OverflowCase{-32769.5, WholeRange::kColumn, "-32769.5 does not fit a whole-number column"},
        OverflowCase{2147483648.0, WholeRange::kPosition,
                     "2147483648 does not fit a whole-number position"},
        OverflowCase{2147483647.5, WholeRange::kPosition,
                     "2147483647.5 does not fit a whole-number position"},
        OverflowCase{-2147483649.0, WholeRange::kPosition,
                     "-2147483649 does not fit a whole-number position"},
        OverflowCase{1e300, WholeRange::kPosition, "1e+300 does not fit a whole-number position"},
        OverflowCase{kInfinity, WholeRange::kPosition, "inf does not fit a whole-number position"},
        OverflowCase{-kInfinity, WholeRange::kColumn, "-inf does not fit a whole-number column"},
        OverflowCase{kNaN, WholeRange::kColumn, "nan does not fit a whole-number column"},
        OverflowCase{kNaN, WholeRange::kPosition, "nan does not fit a whole-number position"}));

}  // namespace
}  // namespace kelvato
