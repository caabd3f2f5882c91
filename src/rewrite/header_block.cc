/*
 * Builds the boxed header block as lines of kHeaderWidth bytes. Inner lines start as a blank
 * frame, and placeText overwrites part of it without changing its length. The counts line is first
 * laid out as a template, and UsingFormat then puts the numbers in. Columns count from 1 here
 * while string indexes count from 0, hence the `- 1` adjustments.
 */
#include "rewrite/header_block.h"

#include <algorithm>
#include <cmath>

#include "base/failure.h"
#include "format/number_text.h"
#include "format/round_to_whole.h"
#include "format/using_format.h"

namespace kelvato {

namespace {

// Code page 437 box-drawing bytes.
constexpr char kTopLeft = '\xD6';
constexpr char kTopRight = '\xB7';
constexpr char kJointLeft = '\xC7';
constexpr char kJointRight = '\xB6';
constexpr char kBottomLeft = '\xD3';
constexpr char kBottomRight = '\xBD';
constexpr char kSide = '\xBA';
constexpr char kRule = '\xC4';

constexpr int kCentreColumn = 39;
constexpr int kFilesColumn = 3;
constexpr int kBytesEndColumn = 75;
constexpr std::string_view kFilesTemplate = "####, Files";
constexpr std::string_view kBytesTemplate = "############, Bytes";

/// A column title: where it starts and how long its place is (the place of
/// "Name" is longer than the word; only the word's bytes are replaced).
struct ColumnTitle {
  int column;
  int length;
  std::string_view text;
};
constexpr ColumnTitle kColumnTitles[] = {
    {4, 8, "Name"}, {18, 4, "Size"}, {28, 4, "Date"}, {34, 11, "Description"}};

// Index 0 stays blank, so the left border stands in column 2, in line with the sides frameLine
// draws.
std::string ruleLine(char left, char right) {
  std::string line(kHeaderWidth, kRule);
  line[0] = ' ';
  line[1] = left;
  line[kHeaderWidth - 1] = right;
  return line;
}

std::string frameLine() {
  std::string line(kHeaderWidth, ' ');
  line[1] = kSide;
  line[kHeaderWidth - 1] = kSide;
  return line;
}

std::string countsLine(float areaFiles, float areaBytes) {
  std::string templ = frameLine();
  placeText(templ, kFilesColumn, static_cast<int>(kFilesTemplate.size()), kFilesTemplate);
  const int bytesLength = static_cast<int>(kBytesTemplate.size());
  // kBytesEndColumn is the column just past the text: the template is 19 bytes long, so it starts
  // at 56 and fills columns 56 to 74.
  placeText(templ, kBytesEndColumn - bytesLength, bytesLength, kBytesTemplate);
  // Same order as the two number fields stand in the line, files before bytes.
  const float values[] = {areaFiles, areaBytes};
  return UsingFormat(templ, values);
}

std::string columnTitlesLine() {
  std::string line = frameLine();
  for (const ColumnTitle& title : kColumnTitles) {
    placeText(line, title.column, title.length, title.text);
  }
  return line;
}

}  // namespace

void placeText(std::string& line, int start, int length, std::string_view text) {
  if (start < 1 || start > kHeaderWidth || length < 0) {
    raiseFailure(FailureKind::kIllegalCall,
                 "text cannot be placed at column " + std::to_string(start) + " of a header line");
  }
  // The smallest limit wins: the place, the room up to kHeaderWidth, the text, and what the line
  // holds from `start` on. "Name" in a place of 8 replaces 4 bytes. The line must already hold at
  // least start - 1 bytes, or the last subtraction wraps around.
  const std::size_t count = std::min({static_cast<std::size_t>(length),
                                      static_cast<std::size_t>(kHeaderWidth + 1 - start),
                                      text.size(), line.size() - (start - 1)});
  line.replace(static_cast<std::size_t>(start - 1), count, text.substr(0, count));
}

void centreText(std::string& line, std::string_view text) {
  if (text.empty()) return;
  const double half = static_cast<double>(text.size()) / 2;
  // A 10-byte text starts at 39 - 5 = 34. Past 78 bytes the difference turns negative and fabs
  // mirrors it, so 100 bytes start at column 11.
  const int start = roundToWhole(std::fabs(kCentreColumn - half), WholeRange::kColumn);
  // The cap keeps the size within int before the cast; placeText shortens the text further to fit
  // the line.
  placeText(line, start, static_cast<int>(std::min<std::size_t>(text.size(), 32767)), text);
}

std::array<std::string, kHeaderLines> headerBlockLines(std::string_view commandTitle,
                                                       float areaNumber, std::string_view name,
                                                       float areaFiles, float areaBytes) {
  std::string titleLine = frameLine();
  centreText(titleLine, commandTitle);
  std::string areaLine = frameLine();
  // The number keeps its sign position here, unlike in the display list's suffix, so area 7 reads
  // "File Area # 7 - " before the name.
  centreText(areaLine, "File Area #" + numberText(areaNumber) + " - " + std::string(name));
  return {ruleLine(kTopLeft, kTopRight),
          std::move(titleLine),
          std::move(areaLine),
          countsLine(areaFiles, areaBytes),
          ruleLine(kJointLeft, kJointRight),
          columnTitlesLine(),
          ruleLine(kBottomLeft, kBottomRight)};
}

}  // namespace kelvato
