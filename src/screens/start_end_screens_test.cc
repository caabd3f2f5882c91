/*
 * Checks what the banner and the closing summary put on an 80-column screen, in which colours, and
 * with what sound and pause. A Console writes to a fake host; the tests then read the console's
 * screen for rows, colours and cursor, and the host for raw output, tones and elapsed time. The
 * summary runs once for each set of totals in a table, and once more straight after the banner,
 * where its rows depend on where the banner left the cursor.
 */
#include "screens/start_end_screens.h"

#include <gtest/gtest.h>

#include <string>

#include "test_support/fake_host.h"

namespace kelvato {
namespace {

using support::FakeHost;

constexpr Colours kPlain{7, 0};

std::string row(std::string text) {
  text.resize(80, ' ');
  return text;
}

class Screens : public ::testing::Test {
 protected:
  /// Row `number` holds `text` from column 1 in `colours`, blanks after it.
  void expectRow(int number, const std::string& text, Colours colours) {
    const Screen& screen = console.screen();
    EXPECT_EQ(screen.rowText(number), row(text)) << "row " << number;
    for (int column = 1; column <= static_cast<int>(text.size()); ++column) {
      EXPECT_EQ(screen.cell(number, column).colours, colours) << number << "," << column;
    }
  }

  FakeHost host;
  // Declared after host because it is built from it: members are initialised in the order of
  // declaration.
  Console console{host};
};

TEST_F(Screens, BannerFillsRows1To5AndLeavesThePlainColours) {
  // Text from before the banner must be gone; without the clearing it would still stand in row 1.
  console.printText("left over", LineEnd::kYes);
  showBanner(console);
  expectRow(1, "KELVATO ver. 1.2 - SFFILES.BBS Enhancement Utility From QOR SOFTWARE", {11, 0});
  expectRow(2, "Freeware for Spitfire sysops - use it at your own risk, no warranty given",
            {12, 0});
  expectRow(3, "", kPlain);
  expectRow(4, "Reading SFFAREA.DAT And Processing SFFILES.BBS(s)...", kPlain);
  expectRow(5, "", kPlain);
  expectRow(6, "", kPlain);
  EXPECT_EQ(console.screen().row, 6);
  EXPECT_EQ(console.screen().column, 1);
  EXPECT_EQ(console.screen().colours, kPlain);
  EXPECT_EQ(host.fakeTerminal().clears, 1);
  EXPECT_TRUE(host.tones.empty()) << "the banner makes no sound";
}

struct Totals {
  float areas = 0;
  float files = 0;
  float bytes = 0;
};

struct SummaryCase {
  const char* what;
  Totals totals;
  std::string areas;
  std::string files;
  std::string bytes;
};

class Summary : public Screens, public ::testing::WithParamInterface<SummaryCase> {};

TEST_P(Summary, ShowsTheTotalsThenPauses3Seconds) {
  const SummaryCase& c = GetParam();
  const double start = host.monotonic;
  printSummary(console, c.totals.areas, c.totals.files, c.totals.bytes);
  expectRow(1, "", kPlain);
  expectRow(2, c.areas, kPlain);
  expectRow(3, c.files, kPlain);
  expectRow(4, c.bytes, kPlain);
  EXPECT_EQ(console.screen().row, 5) << c.what;
  // The raw output is compared too because expectRow pads its text to 80 columns, where the blank
  // that ends the area line cannot be told from the padding.
  EXPECT_EQ(host.fakeTerminal().output, "\n" + c.areas + "\n" + c.files + "\n" + c.bytes + "\n")
      << c.what << ": the area line keeps its trailing blank";
  ASSERT_EQ(host.tones.size(), 1u) << "the click";
  EXPECT_EQ(host.tones[0].hertz, 8000);
  const double paused = host.monotonic - start;
  EXPECT_GT(paused, 2.0);
  EXPECT_LE(paused, 3.0);
}

// In the last case 1,000,000 files are wider than the field and get a "%" in front. 123456789 has
// no exact float, since floats of that size step by 8, so 123,456,792 is shown.
INSTANTIATE_TEST_SUITE_P(Totals, Summary,
                         ::testing::Values(SummaryCase{"a run",
                                                       {12, 1234, 12345678.0f},
                                                       "Total file areas      :   12 ",
                                                       "Total number Of Files :   1,234",
                                                       "Total Number Of Bytes :    12,345,678"},
                                           SummaryCase{"no areas",
                                                       {0, 0, 0},
                                                       "Total file areas      :   0 ",
                                                       "Total number Of Files :       0",
                                                       "Total Number Of Bytes :             0"},
                                           SummaryCase{"overflowing fields",
                                                       {10000000, 1000000, 123456789.0f},
                                                       "Total file areas      :   1E+07 ",
                                                       "Total number Of Files : %1,000,000",
                                                       "Total Number Of Bytes :   123,456,792"}));

// The banner leaves the cursor in row 6; the summary's leading line end leaves that row blank, so
// the totals take rows 7 to 9.
TEST_F(Screens, SummaryFollowsTheBannerBelowTheProgressLines) {
  showBanner(console);
  printSummary(console, 1, 2, 3);
  expectRow(7, "Total file areas      :   1 ", kPlain);
  expectRow(9, "Total Number Of Bytes :             3", kPlain);
}

}  // namespace
}  // namespace kelvato
