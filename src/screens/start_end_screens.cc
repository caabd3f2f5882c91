/*
 * Prints the opening banner and the closing totals through the console. The banner clears the
 * screen first and sets the colours that later output inherits; the summary adds to what is
 * already shown, starting with an empty line, and returns only after its pause.
 */
#include "screens/start_end_screens.h"

namespace kelvato {

namespace {

constexpr int kBlack = 0;
constexpr int kTitleColour = 11;
constexpr int kNoticeColour = 12;
constexpr int kTextColour = 7;
constexpr float kSummaryPauseSeconds = 3;

}  // namespace

void showBanner(Console& console) {
  console.clearScreen();
  console.setColours(kTitleColour, kBlack);
  console.printText("KELVATO ver. 1.2 - SFFILES.BBS Enhancement Utility From QOR SOFTWARE",
                    LineEnd::kYes);
  console.setColours(kNoticeColour, kBlack);
  console.printText("Freeware for Spitfire sysops - use it at your own risk, no warranty given",
                    LineEnd::kYes);
  // The plain colours stay for the rest of the run.
  console.setColours(kTextColour, kBlack);
  console.printEmptyLine();
  console.printText("Reading SFFAREA.DAT And Processing SFFILES.BBS(s)...", LineEnd::kYes);
  console.printEmptyLine();
}

void printSummary(Console& console, float areas, float files, float bytes) {
  console.printEmptyLine();
  console.printText("Total file areas      :  ", LineEnd::kNo);
  console.printNumber(areas, LineEnd::kYes);
  // Seven places, comma included: 1,234 is padded, while 1000000 does not fit and appears as
  // %1,000,000.
  const float fileTotal[] = {files};
  console.printFormatted("Total number Of Files : ######,", fileTotal, LineEnd::kYes);
  // A float carries 24 significant bits, so large totals are rounded: 123456789 is shown as
  // 123,456,792.
  const float byteTotal[] = {bytes};
  console.printFormatted("Total Number Of Bytes : ############,", byteTotal, LineEnd::kYes);
  console.TimedPause(kSummaryPauseSeconds);
}

}  // namespace kelvato
