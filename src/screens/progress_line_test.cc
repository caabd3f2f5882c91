/*
 * Compares the plain text that the fake terminal receives for one report line with rows written
 * out by hand. The cases walk through the edges of the 80-column layout: names that reach the file
 * count or do not fit the row, counts too wide for their field, and display paths that fit from
 * column 45 or not.
 */
#include "screens/progress_line.h"

#include <gtest/gtest.h>

#include "test_support/fake_host.h"

namespace kelvato {
namespace {

struct ProgressCase {
  const char* what;
  float number;
  std::string name;
  struct {
    float files;
    float bytes;
  } counts;
  std::string displayPath;  // empty for an ordinary area
  std::string shown;        // the plain rows, each ending in "\n"
};

// Fills `text` with blanks to `width` bytes.
std::string padded(std::string text, std::size_t width) {
  text.resize(width, ' ');
  return text;
}

// From column 13 this runs to column 52, so the file count at column 45 leaves its first 32
// characters standing.
const std::string k40 = "Forty characters of area name, exactly!!";
// Columns 13 to 80 hold 68 characters, so one more sends the whole name to column 1 of the next
// row; there characters 55 to 57 show between the two counts.
const std::string k69(69, 'N');

const ProgressCase kCases[] = {
    {"the example row",
     3,
     "Utilities",
     {25, 1234567},
     "",
     padded("Area # 3 -  Utilities", 44) + "Files:  25   Bytes:    1,234,567\n"},
    {"a long name is overwritten from column 45",
     1,
     k40,
     {1, 10},
     "",
     "Area # 1 -  " + k40.substr(0, 32) + "Files:   1   Bytes:           10\n"},
    {"a name over 68 characters starts a new row",
     1,
     k69,
     {2, 2000},
     "",
     "Area # 1 -\n" + k69.substr(0, 44) + "Files:   2NNNBytes:        2,000\n"},
    {"area 1000 reaches column 13",
     1000,
     "Games",
     {0, 0},
     "",
     padded("Area # 1000 Games", 44) + "Files:   0   Bytes:            0\n"},
    {"1,000 files overflow their field",
     2,
     "Big",
     {1000, 5},
     "",
     padded("Area # 2 -  Big", 44) + "Files:%1,000 Bytes:            5\n"},
    {"a display path is shown below",
     7,
     "Shown",
     {1, 1},
     "C:\\SF\\DISPLAY\\SFFILES.7",
     padded("Area # 7 -  Shown", 44) + "Files:   1   Bytes:            1\n" + std::string(44, ' ') +
         "C:\\SF\\DISPLAY\\SFFILES.7\n"},
    {"a display path over 36 characters starts its own row",
     7,
     "Shown",
     {1, 1},
     "C:\\A\\VERY\\LONG\\SPITFIRE\\DISPLAY\\SFFILES.7",
     padded("Area # 7 -  Shown", 44) + "Files:   1   Bytes:            1\n\n" +
         "C:\\A\\VERY\\LONG\\SPITFIRE\\DISPLAY\\SFFILES.7\n"},
};

TEST(ProgressLine, Rows) {
  for (const ProgressCase& c : kCases) {
    // A fresh host and console start each case with empty output and the cursor at column 1.
    support::FakeHost host;
    Console console(host);
    ProgressLine(console, c.number, c.name, c.counts.files, c.counts.bytes, c.displayPath);
    EXPECT_EQ(host.fakeTerminal().output, c.shown) << c.what;
  }
}

}  // namespace
}  // namespace kelvato
