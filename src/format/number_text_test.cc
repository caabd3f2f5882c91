#include "format/number_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace kelvato {
namespace {

struct NumberCase {
  float value;
  std::string text;
};

class NumberText : public ::testing::TestWithParam<NumberCase> {};

TEST_P(NumberText, Renders) { EXPECT_EQ(numberText(GetParam().value), GetParam().text); }

INSTANTIATE_TEST_SUITE_P(
    WholeNumbers, NumberText,
    ::testing::Values(NumberCase{0.0f, " 0"}, NumberCase{-0.0f, " 0"}, NumberCase{5.0f, " 5"},
                      NumberCase{12.0f, " 12"}, NumberCase{-3.0f, "-3"},
                      NumberCase{1000.0f, " 1000"}, NumberCase{1234567.0f, " 1234567"},
                      NumberCase{9999999.0f, " 9999999"}, NumberCase{10000000.0f, " 1E+07"},
                      NumberCase{12345678.0f, " 1.234568E+07"},
                      NumberCase{-12345678.0f, "-1.234568E+07"},
                      // Rounding to seven digits carries into a new whole digit.
                      NumberCase{999999.96875f, " 1000000"},
                      // 123,456,789 is held as 123,456,792.
                      NumberCase{123456789.0f, " 1.234568E+08"}, NumberCase{1e38f, " 1E+38"}));

INSTANTIATE_TEST_SUITE_P(
    Fractions, NumberText,
    ::testing::Values(NumberCase{0.5f, " .5"}, NumberCase{2.5f, " 2.5"}, NumberCase{-0.25f, "-.25"},
                      // 0.1f is 0.100000001490116...: seven digits leave "1".
                      NumberCase{0.1f, " .1"}, NumberCase{1234.5f, " 1234.5"},
                      // A tie at the eighth digit goes up, not to even.
                      NumberCase{1234568.5f, " 1234569"}, NumberCase{0.001f, " .001"},
                      // e = -7 is the last fixed form, -8 goes scientific.
                      NumberCase{0.0000001f, " .0000001"}, NumberCase{0.00000012f, " 1.2E-07"},
                      NumberCase{std::ldexp(1.0f, -149), " 1.401298E-45"}));

}  // namespace
}  // namespace kelvato
