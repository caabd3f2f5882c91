/*
 * Exercises UsingFormat from template text to finished string: a fixture for one fixed-width line
 * with two fields, tables of templates with their values and expected text, and a loop over
 * templates that must be refused. The expected strings are spelled out in full, so padding,
 * grouping, the "%" overflow mark and the restart of the template are all compared byte for byte.
 */
#include "format/using_format.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "test_support/fails_with.h"

namespace kelvato {
namespace {

// The values are copied into a named vector so that the span UsingFormat receives points at
// storage that lives until the call returns.
std::string format(std::string_view templ, std::initializer_list<float> values) {
  const std::vector<float> list(values);
  return UsingFormat(templ, list);
}

std::string blanks(std::size_t count) { return std::string(count, ' '); }

// The header block's counts line: its side borders are the code page 437 byte
// 186, kept as one byte.
class CountsLine : public ::testing::Test {
 protected:
  static constexpr char kSide = static_cast<char>(186);
  static constexpr std::size_t kGap = 42;

  // The parts add up to 77 bytes: 2 for the blank and border, 5 for the first field, 6 for "
  // Files", 42 for the gap, 13 for the second field, 8 for " Bytes  " and 1 for the closing
  // border.
  const std::string templ_ =
      std::string(" ") + kSide + "####, Files" + blanks(kGap) + "############, Bytes  " + kSide;
};

TEST_F(CountsLine, FillsBothFieldsInSeventySevenBytes) {
  ASSERT_EQ(templ_.size(), 77u);
  const std::string line = format(templ_, {7.0f, 1234567.0f});
  EXPECT_EQ(line, std::string(" ") + kSide + "    7 Files" + blanks(kGap) +
                      "    1,234,567 Bytes  " + kSide);
  EXPECT_EQ(line.size(), 77u);
}

// 12,345 needs six positions and the field has five, so the number is written whole behind a "%".
// That takes seven bytes, two more than the field, and the line grows from 77 to 79.
TEST_F(CountsLine, OverflowingFileCountPushesTheBorderRight) {
  const std::string line = format(templ_, {12345.0f, 1234567.0f});
  EXPECT_EQ(line, std::string(" ") + kSide + "%12,345 Files" + blanks(kGap) +
                      "    1,234,567 Bytes  " + kSide);
  EXPECT_EQ(line.size(), 79u);
}

struct TemplateCase {
  std::string templ;
  std::vector<float> values;
  std::string text;
};

class UsingFormatCase : public ::testing::TestWithParam<TemplateCase> {};

TEST_P(UsingFormatCase, Renders) {
  const TemplateCase& c = GetParam();
  EXPECT_EQ(UsingFormat(c.templ, c.values), c.text);
}

// The "," counts toward the width: "###," is four positions, so 7 gets three blanks and 1,234
// overflows. In the 13-position field 1,234,567,936 fits exactly, and 12,345,678,848 is one too
// long.
INSTANTIATE_TEST_SUITE_P(
    SystemTemplates, UsingFormatCase,
    ::testing::Values(TemplateCase{"Files:###,", {7.0f}, "Files:   7"},
                      TemplateCase{"Files:###,", {1234.0f}, "Files:%1,234"},
                      TemplateCase{"Bytes:############,", {0.0f}, "Bytes:" + blanks(12) + "0"},
                      TemplateCase{"Total number Of Files : ######,",
                                   {1234.0f},
                                   "Total number Of Files :   1,234"},
                      // Counts accumulated in single precision show as held.
                      TemplateCase{"Total Number Of Bytes : ############,",
                                   {123456789.0f},
                                   "Total Number Of Bytes :   123,456,792"},
                      TemplateCase{"Total Number Of Bytes : ############,",
                                   {1234567890.0f},
                                   "Total Number Of Bytes : 1,234,567,936"},
                      TemplateCase{"Total Number Of Bytes : ############,",
                                   {12345678901.0f},
                                   "Total Number Of Bytes : %12,345,678,848"}));

// In the second case the third value wraps to the first field, so "c" is followed by the leading
// "a" again before " 3".
INSTANTIATE_TEST_SUITE_P(
    Walking, UsingFormatCase,
    ::testing::Values(
        // More values than fields: the template starts again, leading text included.
        TemplateCase{"<##>", {1.0f, 2.0f, 3.0f}, "< 1>< 2>< 3>"},
        TemplateCase{"a##b###c", {1.0f, 2.0f, 3.0f}, "a 1b  2ca 3b"},
        // Fewer values: the text ends after the literal that follows the last used field.
        TemplateCase{"a##b###c", {1.0f}, "a 1b"}, TemplateCase{"a##b###c", {}, "a"},
        // A "," before any "#" is literal; one after a "#" belongs to the field.
        TemplateCase{",#,x", {1234.0f}, ",%1,234x"}, TemplateCase{",,##", {5.0f}, ",, 5"},
        // Bytes above 127 are plain literal text.
        TemplateCase{"\xC9##\xBB",
                     {42.0f},
                     "\xC9"
                     "42\xBB"},
        // Without a ",", no grouping.
        TemplateCase{"####", {1234.0f}, "1234"},
        // The widest field allowed.
        TemplateCase{std::string(24, '#'), {1.0f}, blanks(23) + "1"}));

// The whole template is split before any value is rendered. An empty template therefore fails even
// with no values, and an oversized second field fails although the single value would only reach
// the first. The last case also shows a trailing "," pushing 24 "#" over the limit.
TEST(UsingFormat, RefusesIllegalTemplates) {
  struct Case {
    std::string templ;
    std::vector<float> values;
    std::string message;
  };
  const Case cases[] = {
      {"no field here", {1.0f}, "format template \"no field here\" has no numeric field"},
      {"", {}, "format template \"\" has no numeric field"},
      {",,,", {1.0f}, "format template \",,,\" has no numeric field"},
      {"x" + std::string(25, '#'), {1.0f}, "format template has a field of 25 positions, over 24"},
      {"##x" + std::string(24, '#') + ",",
       {1.0f},
       "format template has a field of 25 positions, over 24"},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(failsWith(FailureKind::kIllegalCall, c.message, [&c] {
      static_cast<void>(UsingFormat(c.templ, c.values));
    })) << c.templ;
  }
}

}  // namespace
}  // namespace kelvato
