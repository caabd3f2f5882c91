/*
 * Checks the boxed header byte for byte and the column arithmetic beneath it. Small helpers build
 * the expected frame and rule lines by hand, and the tests compare them with what
 * headerBlockLines, centreText and placeText produce. The tables cover rounding ties, texts cut at
 * the right edge and starts that raise Failure. Columns in the tables are 1-based while string
 * indexes are 0-based, so the checks subtract one.
 */
#include "rewrite/header_block.h"

#include <gtest/gtest.h>

#include "base/failure.h"
#include "test_support/fails_with.h"

namespace kelvato {
namespace {

std::string frame() {
  std::string line(77, ' ');
  // The borders are columns 2 and 77; column 1 stays blank.
  line[1] = '\xBA';
  line[76] = '\xBA';
  return line;
}

std::string rule(char left, char right) {
  return std::string(" ") + left + std::string(74, '\xC4') + right;
}

/// The frame line with `text` from 1-based column `column`.
std::string framed(int column, std::string_view text) {
  std::string line = frame();
  // Taking out as many bytes as go in keeps the line at 77.
  line.replace(static_cast<std::size_t>(column - 1), text.size(), text);
  return line;
}

TEST(HeaderBlock, SevenLinesByteForByte) {
  auto lines = headerBlockLines("MY BBS", 12, "Games", 7, 1234567);
  EXPECT_EQ(lines[0], rule('\xD6', '\xB7'));
  // Six bytes start at 39 - 3 = 36, and the 22 bytes of the next line at 39 - 11 = 28.
  EXPECT_EQ(lines[1], framed(36, "MY BBS"));
  EXPECT_EQ(lines[2], framed(28, "File Area # 12 - Games"));
  EXPECT_EQ(lines[3], " \xBA    7 Files" + std::string(42, ' ') + "    1,234,567 Bytes  \xBA");
  EXPECT_EQ(lines[4], rule('\xC7', '\xB6'));
  EXPECT_EQ(lines[5],
            " \xBA Name          Size      Date  Description" + std::string(32, ' ') + "\xBA");
  EXPECT_EQ(lines[6], rule('\xD3', '\xBD'));
  for (std::size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(lines[i].size(), 77u) << i;
}

TEST(HeaderBlock, EmptyTitleLeavesAnEmptyFrame) {
  EXPECT_EQ(headerBlockLines("", 1, "Utilities", 0, 0)[1], frame());
}

TEST(HeaderBlock, CountsLineShapes) {
  struct Case {
    float files;
    float bytes;
    std::string line;
  } cases[] = {
      {1, 0, " \xBA    1 Files" + std::string(42, ' ') + std::string(12, ' ') + "0 Bytes  \xBA"},
      {12345, 10,
       " \xBA%12,345 Files" + std::string(42, ' ') + std::string(11, ' ') + "10 Bytes  \xBA"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(headerBlockLines("", 1, "", c.files, c.bytes)[3], c.line) << c.files;
  }
  // 12,345 needs six places where the count has five, so a % goes in front and the line grows by
  // two bytes.
  EXPECT_EQ(headerBlockLines("", 1, "", 12345, 10)[3].size(), 79u);
}

TEST(CentreText, StartColumnByLength) {
  // Ties go to the even column: 11 bytes give 33.5 and start at 34, 13 give 32.5 and start at 32.
  // Past 78 bytes the sign is dropped, so 100 bytes give |39 - 50| = 11.
  struct Case {
    std::size_t length;
    int start;
  } cases[] = {{1, 38}, {6, 36}, {10, 34}, {11, 34}, {13, 32}, {17, 30},  {29, 24},
               {72, 3}, {73, 2}, {75, 2},  {76, 1},  {80, 1},  {100, 11}, {232, 77}};
  for (const Case& c : cases) {
    std::string line = frame();
    const std::string text(c.length, 'x');
    centreText(line, text);
    ASSERT_EQ(line.size(), 77u) << c.length;
    EXPECT_EQ(line.find('x'), static_cast<std::size_t>(c.start - 1)) << c.length;
    // 80 bytes from column 1 place 77 of them; 232 bytes from column 77 place one.
    const std::size_t placed = std::min<std::size_t>(c.length, 78 - c.start);
    EXPECT_EQ(line.find_last_of('x'), c.start - 1 + placed - 1) << c.length;
  }
}

TEST(CentreText, TitlesThatCannotBePlacedFail) {
  // The start |39 - L/2| rounds ties to even, so 77 and 79 bytes start at 0 too.
  struct Case {
    std::size_t length;
    int start;
  };
  // 233 bytes give 77.5, which rounds to 78, one past the last column.
  for (const Case& c : {Case{77, 0}, Case{78, 0}, Case{79, 0}, Case{233, 78}, Case{300, 111}}) {
    std::string line = frame();
    EXPECT_TRUE(failsWith(
        FailureKind::kIllegalCall,
        "text cannot be placed at column " + std::to_string(c.start) + " of a header line",
        [&] { centreText(line, std::string(c.length, 'x')); }))
        << c.length;
  }
}

TEST(PlaceText, RefusesColumnsOutsideTheLineAndNegativeLengths) {
  struct Case {
    int start;
    int length;
  } cases[] = {{0, 4}, {78, 4}, {-1, 4}, {3, -1}};
  for (const Case& c : cases) {
    std::string line = frame();
    EXPECT_TRUE(failsWith(
        FailureKind::kIllegalCall,
        "text cannot be placed at column " + std::to_string(c.start) + " of a header line",
        [&] { placeText(line, c.start, c.length, "text"); }))
        << c.start << " " << c.length;
  }
  std::string line = frame();
  // Only 78 - 76 = 2 bytes fit, and the second overwrites the right border.
  placeText(line, 76, 10, "abcdef");
  EXPECT_EQ(line.substr(75), "ab");
  // Nothing is padded: four bytes are written, and the blanks after them are the frame's own.
  placeText(line, 4, 8, "Name");
  EXPECT_EQ(line.substr(3, 8), "Name    ");
}

}  // namespace
}  // namespace kelvato
