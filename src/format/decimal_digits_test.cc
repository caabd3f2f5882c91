/*
 * Tests the decimal expansion of floats, the rounding to fewer digits and the text of a power of
 * ten. Expected values are written as sign, digit string and exponent, where the exponent scales
 * the last digit, not the first. Since trailing zeros move into the exponent, 1000 is "1" with
 * exponent 3.
 */
#include "format/decimal_digits.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "test_support/fails_with.h"

namespace kelvato {
namespace {

struct ExpansionCase {
  float value;
  bool negative;
  const char* digits;
  int exponent;
};

class ExpandDecimal : public ::testing::TestWithParam<ExpansionCase> {};

TEST_P(ExpandDecimal, GivesSixteenDigitsRoundedHalfUp) {
  const ExpansionCase& c = GetParam();
  const DecimalDigits number = expandDecimal(c.value);
  EXPECT_EQ(number.negative, c.negative);
  EXPECT_EQ(number.digits, c.digits);
  EXPECT_EQ(number.exponent, c.exponent);
}

// The largest float has 39 digits; sixteen are kept and the next one is a 5, so ...288 becomes
// ...289 and the exponent is 39 - 16 = 23.
INSTANTIATE_TEST_SUITE_P(
    Values, ExpandDecimal,
    ::testing::Values(
        ExpansionCase{0.0f, false, "0", 0}, ExpansionCase{-0.0f, false, "0", 0},
        ExpansionCase{7.0f, false, "7", 0}, ExpansionCase{1000.0f, false, "1", 3},
        ExpansionCase{-2.5f, true, "25", -1},
        // 0.1f is 0.100000001490116119384765625 exactly.
        ExpansionCase{0.1f, false, "1000000014901161", -16},
        // 123,456,789 is held as 123,456,792.
        ExpansionCase{123456789.0f, false, "123456792", 0},
        ExpansionCase{12345678901.0f, false, "12345678848", 0},
        // 2^-23 = 1.1920928955078125e-07: a tie at the 17th digit goes up
        // (a round-half-even conversion would end in ...812).
        ExpansionCase{std::ldexp(1.0f, -23), false, "1192092895507813", -22},
        // The smallest subnormal: its exact expansion has over 100 digits.
        ExpansionCase{std::numeric_limits<float>::denorm_min(), false, "1401298464324817", -60},
        ExpansionCase{std::numeric_limits<float>::max(), false, "3402823466385289", 23}));

TEST(RoundSignificant, RoundsHalfUpAndCarries) {
  EXPECT_EQ(roundSignificant({false, "1234567", 0}, 3).digits, "123");
  EXPECT_EQ(roundSignificant({false, "1234567", 0}, 3).exponent, 4);
  // Cut to "999" with exponent 4, then the carry makes "1000"; its three zeros move into the
  // exponent, giving "1" and 7.
  const DecimalDigits carried = roundSignificant({true, "9999999", 0}, 3);
  EXPECT_TRUE(carried.negative);
  EXPECT_EQ(carried.digits, "1");
  EXPECT_EQ(carried.exponent, 7);
  EXPECT_EQ(roundSignificant({false, "125", -2}, 2).digits, "13");
  // Fewer digits than asked for may come back: "120" with exponent 1 is trimmed to "12" with
  // exponent 2.
  EXPECT_EQ(roundSignificant({false, "1204", 0}, 3).digits, "12");
  EXPECT_EQ(roundSignificant({false, "1204", 0}, 3).exponent, 2);
}

TEST(PowerText, HasSignAndAtLeastTwoDigits) {
  EXPECT_EQ(powerText(4), "E+04");
  // Zero takes the plus sign, and a single digit is padded to two.
  EXPECT_EQ(powerText(0), "E+00");
  EXPECT_EQ(powerText(-45), "E-45");
  EXPECT_EQ(powerText(123), "E+123");
}

TEST(ExpandDecimal, RefusesNonFiniteValues) {
  EXPECT_TRUE(failsWith(FailureKind::kIllegalCall, "a count is not a finite number",
                        [] { expandDecimal(std::numeric_limits<float>::quiet_NaN()); }));
  // The finite check comes before any digits are taken, so the sign of an infinity makes no
  // difference.
  EXPECT_TRUE(failsWith(FailureKind::kIllegalCall, "a count is not a finite number",
                        [] { expandDecimal(-std::numeric_limits<float>::infinity()); }));
}

}  // namespace
}  // namespace kelvato
