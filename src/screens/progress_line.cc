/*
 * Builds an area's report line from left to right, holding the line open between parts and moving
 * to a fixed column before the name and each count, so the fields line up from area to area. Just
 * the byte count and the optional path end a line.
 */
#include "screens/progress_line.h"

namespace kelvato {

namespace {
constexpr int kNameColumn = 13;
constexpr int kFilesColumn = 45;
constexpr int kBytesColumn = 58;
constexpr int kDisplayPathColumn = 45;
}  // namespace

void ProgressLine(Console& console, float areaNumber, std::string_view name, float areaFiles,
                  float areaBytes, std::string_view displayListPath) {
  console.printText("Area #", LineEnd::kNo);
  console.printNumber(areaNumber, LineEnd::kNo);
  console.printText("-", LineEnd::kNo);
  console.moveToColumn(kNameColumn);
  console.printText(name, LineEnd::kNo);
  console.moveToColumn(kFilesColumn);
  const float files[] = {areaFiles};
  // The closing comma of the pattern groups thousands.
  console.printFormatted("Files:###,", files, LineEnd::kNo);
  console.moveToColumn(kBytesColumn);
  const float bytes[] = {areaBytes};
  console.printFormatted("Bytes:############,", bytes, LineEnd::kYes);
  if (!displayListPath.empty()) {
    console.moveToColumn(kDisplayPathColumn);
    console.printText(displayListPath, LineEnd::kYes);
  }
}

}  // namespace kelvato
