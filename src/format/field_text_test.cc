/*
 * Tests the text of a count in a numeric field, from the rounding to a whole number to the choice
 * of layout. A value that fits is padded with blanks on the left; one up to four positions too
 * long is written out after "%"; a longer one takes the scientific form. Commas and a minus sign
 * count as positions, so grouping alone can change the layout. The first table sets each value
 * against four widths, and the later ones pair a value with a single field.
 */
#include "format/field_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace kelvato {
namespace {

std::string blanks(int count) { return std::string(static_cast<std::size_t>(count), ' '); }

// One value, its text in the grouped fields of width 4, 5, 7 and 13.
struct FieldRow {
  float value;
  std::string width4;
  std::string width5;
  std::string width7;
  std::string width13;
};

class GroupedFieldText : public ::testing::TestWithParam<FieldRow> {};

TEST_P(GroupedFieldText, MatchesEveryWidth) {
  const FieldRow& row = GetParam();
  EXPECT_EQ(fieldText(row.value, {4, true}), row.width4);
  EXPECT_EQ(fieldText(row.value, {5, true}), row.width5);
  EXPECT_EQ(fieldText(row.value, {7, true}), row.width7);
  EXPECT_EQ(fieldText(row.value, {13, true}), row.width13);
}

// 1,234,567 needs nine positions. Width 4 allows 4 + 4 = 8, so it turns scientific with 4 - 1 = 3
// digits, 123E+04; width 5 allows exactly nine and still shows the whole number after "%".
INSTANTIATE_TEST_SUITE_P(
    Counts, GroupedFieldText,
    ::testing::Values(FieldRow{0.0f, "   0", "    0", "      0", blanks(12) + "0"},
                      FieldRow{7.0f, "   7", "    7", "      7", blanks(12) + "7"},
                      FieldRow{999.0f, " 999", "  999", "    999", blanks(10) + "999"},
                      FieldRow{1000.0f, "%1,000", "1,000", "  1,000", blanks(8) + "1,000"},
                      FieldRow{9999.0f, "%9,999", "9,999", "  9,999", blanks(8) + "9,999"},
                      FieldRow{12345.0f, "%12,345", "%12,345", " 12,345", blanks(7) + "12,345"},
                      FieldRow{123456.0f, "%123,456", "%123,456", "123,456", blanks(6) + "123,456"},
                      FieldRow{1234567.0f, "% 123E+04", "%1,234,567", "%1,234,567",
                               "    1,234,567"},
                      FieldRow{-7.0f, "  -7", "   -7", "     -7", blanks(11) + "-7"},
                      FieldRow{2.5f, "   3", "    3", "      3", blanks(12) + "3"},
                      // Not in the usual counts, but reachable through a size with a fraction.
                      FieldRow{-0.0f, "   0", "    0", "      0", blanks(12) + "0"},
                      FieldRow{-1000.0f, "%-1,000", "%-1,000", " -1,000", blanks(7) + "-1,000"}));

struct SingleFieldCase {
  float value;
  NumericField field;
  std::string text;
};

class FieldTextCase : public ::testing::TestWithParam<SingleFieldCase> {};

TEST_P(FieldTextCase, Renders) {
  const SingleFieldCase& c = GetParam();
  EXPECT_EQ(fieldText(c.value, c.field), c.text);
}

// The width is checked after rounding: 999.5 becomes 1,000, five positions in a field of four.
// 0.01f expands to digits that start with 9, yet it gives 0 because its first fraction digit is a
// zero.
INSTANTIATE_TEST_SUITE_P(WholeNumberRounding, FieldTextCase,
                         ::testing::Values(SingleFieldCase{0.5f, {3, false}, "  1"},
                                           SingleFieldCase{0.4f, {3, false}, "  0"},
                                           SingleFieldCase{9.5f, {3, false}, " 10"},
                                           SingleFieldCase{-2.5f, {3, false}, " -3"},
                                           SingleFieldCase{999.5f, {4, true}, "%1,000"},
                                           SingleFieldCase{0.01f, {3, false}, "  0"},
                                           // A negative fraction that rounds to 0 keeps its sign.
                                           SingleFieldCase{-0.4f, {3, false}, " -0"}));

// Without commas, 12345678 needs eight positions, the last length width 4 lets through; nine
// digits go scientific. The minus sign of -1234 makes it five positions, one too many.
INSTANTIATE_TEST_SUITE_P(Ungrouped, FieldTextCase,
                         ::testing::Values(SingleFieldCase{1234.0f, {4, false}, "1234"},
                                           SingleFieldCase{12345.0f, {4, false}, "%12345"},
                                           SingleFieldCase{12345678.0f, {4, false}, "%12345678"},
                                           SingleFieldCase{123456789.0f, {4, false}, "% 123E+06"},
                                           SingleFieldCase{-1234.0f, {4, false}, "%-1234"}));

// Width 5 leaves four digits, so 12345678 is cut after 1234 and the following 5 rounds it to
// 1235E+04. For 9,999,999 the carry leaves "1" with exponent 7, which is padded to "100" and
// exponent 5. 2^71 has 22 digits and, with seven commas, needs 29 positions where 24 + 4 = 28 are
// allowed; the 23 digits asked for then take one extra zero and the power -1.
INSTANTIATE_TEST_SUITE_P(
    Scientific, FieldTextCase,
    ::testing::Values(SingleFieldCase{12345678.0f, {5, true}, "% 1235E+04"},
                      // The carry of 9,999,999 still leaves three digits.
                      SingleFieldCase{9999999.0f, {4, true}, "% 100E+05"},
                      SingleFieldCase{-1234567.0f, {4, true}, "%-123E+04"},
                      SingleFieldCase{1000000.0f, {4, true}, "% 100E+04"},
                      // Rounded from the whole number: 1,234,999.5 is 1,235,000 first.
                      SingleFieldCase{1234999.5f, {4, true}, "% 124E+04"},
                      // A one-position field still shows one digit.
                      SingleFieldCase{123456.0f, {1, false}, "% 1E+05"},
                      // More digits asked for than the number has: a negative power. Only
                      // sixteen digits of 2^71 survive the expansion.
                      SingleFieldCase{
                          std::ldexp(1.0f, 71), {24, true}, "% 23611832414348230000000E-01"},
                      // The largest count still fits two power digits.
                      SingleFieldCase{std::numeric_limits<float>::max(), {4, true}, "% 340E+36"}));

TEST(FieldText, FillsAnExactFitWithoutBlanks) {
  // 1,234,567,890 is held as 1,234,567,936.
  EXPECT_EQ(fieldText(1234567890.0f, {13, true}), "1,234,567,936");
  // Fourteen positions, one over the width, so "%" goes in front and no digit is lost.
  EXPECT_EQ(fieldText(12345678901.0f, {13, true}), "%12,345,678,848");
}

}  // namespace
}  // namespace kelvato
