/*
 * Shows the three screens for a missing SFFAREA.DAT, a missing list and a critical failure. Each
 * one prepares the terminal, sounds the alarm, prints its fixed text and then pauses, so the alarm
 * comes before the text. They return nothing and only show: ending the run or going on is left to
 * the caller.
 */
#include "screens/error_screens.h"

#include <string_view>

namespace kelvato {

namespace {

constexpr float kConfigPauseSeconds = 10;
// This pause is spent once per missing list, so two such areas add 10 seconds.
constexpr float kListPauseSeconds = 5;
constexpr float kCriticalPauseSeconds = 10;

void alarm(Console& console) { console.tone(kAlarmHertz, kAlarmTicks); }

// Ends every line with a line end; the views are used only during the call.
void printLines(Console& console, std::initializer_list<std::string_view> lines) {
  for (std::string_view line : lines) console.printText(line, LineEnd::kYes);
}

}  // namespace

void ConfigMissingScreen(Console& console) {
  console.clearScreen();
  alarm(console);
  printLines(console, {"SFFAREA.DAT NOT FOUND!  Check setup or status of environment",
                       "variable SFPATH.  SFPATH should point to location of SFFAREA.DAT,",
                       "or SFFAREA.DAT should be in the current directory. I.E. AUTOEXEC.BAT",
                       "should have the line \"SET SFPATH=C:\\SF\" or equivalent.",
                       "Also, check for sufficient FILES=?? in CONFIG.SYS"});
  console.TimedPause(kConfigPauseSeconds);
}

// Starts with an empty line instead of clearing, so earlier output stays visible. The name is
// printed as passed with no space after it: Games gives "GamesFile may be missing,".
void AreaListMissingScreen(Console& console, std::string_view name) {
  console.printEmptyLine();
  alarm(console);
  console.printText("SFFILES.BBS NOT FOUND For Area ", LineEnd::kNo);
  console.printText(name, LineEnd::kNo);
  console.printText("File may be missing,", LineEnd::kYes);
  printLines(console, {"or there may be a error in the setup.  Also, check for sufficient FILES=??",
                       "statement in CONFIG.SYS.  Continuing to process with..."});
  console.TimedPause(kListPauseSeconds);
}

// The run tests search for the first line letter for letter, so a change of wording must be made
// there too.
void CriticalErrorScreen(Console& console) {
  console.clearScreen();
  alarm(console);
  printLines(console, {"A critical ERROR has occured.  Check setup.  This version of KELVATO 1.0",
                       "was designed to work with Spitfire version 3.1, and is not guarenteed to",
                       "work with older or newer versions, and should not be used with any other",
                       "version of SF.  If that is not the case and it still refuses to work, call",
                       "the KELVATO support board listed in the kelvato(1) manual page."});
  console.TimedPause(kCriticalPauseSeconds);
}

}  // namespace kelvato
