/*
 * Runs readBasicNumber over a table of texts and compares each result with the exact double
 * expected. The table goes from plain decimals and broken exponents to &H and &O forms and texts
 * thousands of bytes long. Equality cannot tell -0.0 from 0.0, so the sign of a zero result has a
 * test of its own.
 */
#include "spitfire/basic_number.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace kelvato {
namespace {

struct NumberCase {
  std::string text;
  double value;
};

class ReadBasicNumber : public ::testing::TestWithParam<NumberCase> {};

TEST_P(ReadBasicNumber, ReadsTheLeadingNumber) {
  EXPECT_EQ(readBasicNumber(GetParam().text), GetParam().value) << '"' << GetParam().text << '"';
}

constexpr double kInfinity = std::numeric_limits<double>::infinity();

// The long texts show that the exponent is settled only after the digits are placed. In "0.", 400
// zeros and "1e400", the 1 stands in decimal place 401, so the value is 10^(400-401) = 0.1,
// although 1e400 alone would be infinite. "-&H10" gives 0 because "&" counts only at the start of
// the text.
INSTANTIATE_TEST_SUITE_P(
    Texts, ReadBasicNumber,
    ::testing::Values(NumberCase{"", 0}, NumberCase{".", 0}, NumberCase{"1.", 1},
                      NumberCase{".5", 0.5}, NumberCase{"1.2.3", 1.2},
                      NumberCase{"0.000123", 0.000123}, NumberCase{"007", 7}, NumberCase{"1e", 1},
                      NumberCase{"1e+", 1}, NumberCase{"1E+2", 100}, NumberCase{"1 E - 2", 0.01},
                      NumberCase{"--1", 0}, NumberCase{"E5", 0}, NumberCase{"1,5", 1},
                      NumberCase{"12abc", 12},
                      // Eighteen significant digits count, the rest only for the magnitude.
                      NumberCase{"1234567890123456789", 123456789012345678e1},
                      NumberCase{"12345678901234567890123", 123456789012345678e5},
                      NumberCase{"0.1234567890123456789", 0.123456789012345678},
                      NumberCase{"&HFFFFFFFF", 4294967295.0}, NumberCase{"&H1g", 1},
                      NumberCase{"&o8", 0}, NumberCase{"&", 0}, NumberCase{"&12", 10},
                      NumberCase{"-&H10", 0}, NumberCase{"1" + std::string(400, '0'), kInfinity},
                      NumberCase{"-1e400", -kInfinity}, NumberCase{"1e-400", 0},
                      NumberCase{"1e" + std::string(1000, '9'), kInfinity},
                      NumberCase{"&H" + std::string(300, 'F'), kInfinity},
                      NumberCase{"0." + std::string(400, '0') + "1e400", 1e-1},
                      NumberCase{"1" + std::string(5000, '0') + "e-5000", 1}));

TEST(ReadBasicNumberZero, HasNoSign) {
  EXPECT_FALSE(std::signbit(readBasicNumber("-0")));
  EXPECT_FALSE(std::signbit(readBasicNumber("-")));
}

}  // namespace
}  // namespace kelvato
