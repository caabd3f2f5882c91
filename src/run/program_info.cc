/*
 * Answers a command line that asks about the program and words the line for a mistaken one. The
 * usage and version texts are built as one string, which showProgramInfo then cuts at its line
 * breaks and prints through a Console. The usage error line is only returned, and its caller sends
 * it to the error stream. A failure to show a text ends as a reported line and an exit status,
 * with no screen of its own.
 */
#include "run/program_info.h"

#include <exception>

#include "base/exit_status.h"
#include "base/failure.h"
#include "console/console.h"

#ifndef KELVATO_VERSION
#error "KELVATO_VERSION (the project's version) must be defined by the build"
#endif

namespace kelvato {

namespace {

// After the lines naming the program. Kept within 79 columns, so no line
// wraps on the 80-column console.
constexpr std::string_view kUsageBody = R"(
For every file area in the Spitfire 3.1 board's SFFAREA.DAT: counts the
entries of the area's file list, backs the list up (sffiles.bak) and rewrites
it under a boxed header titled with the TITLE TEXT; then shows the totals.

Options, before the title (the first word that is no option starts it):
  -n, --dry-run    the whole run, screens and exit status, writing nothing:
                   no list, backup or temporary is created, changed or removed
  --               ends the options, so "-- --FUNKY--" titles "--FUNKY--"
  -h, --help       this text (-? and /? too)
  --version        the version
Any other word of "-" and a letter (-dry-run, -x, --FUNKY--) is a usage
error, and so is a title of more than 72 characters: nothing is touched.

Environment:
  SFPATH           the Spitfire directory, a DOS path (unset: the one the
                   configuration sets, else the current one)
  KELVATO_DRIVE_X  the host directory that DOS drive X: stands for
  KELVATO_DOSBOX_CONF  the board's dosbox.conf (several apart as in PATH, as
                   DOSBox's -conf files): its [autoexec] maps the drives,
                   sets SFPATH and where the board starts
  KELVATO_HOLD     1: hold each screen a few seconds, with a click, also when
                   standard output is no terminal; 0: never; unset: only on
                   a terminal
  KELVATO_RUN_AS   the user whose rights a run of root's takes (unset: those
                   of the board's owner; root: root's own)
  NO_COLOR         when non-empty, no colours on a terminal
  PATH             where kelvato1 looks for its module, libkelvato-rt.so

Exit status (a dry run's is the one the run would have):
  0      every area gone through
  1      kelvato1 could not load its module
  2      SFFAREA.DAT could not be opened, or KELVATO_DOSBOX_CONF unusable
  3      the critical error screen, or a failure no screen takes
  4      another run holds the board; nothing was touched
  64     an unknown option, a title too long, KELVATO_HOLD neither 1 nor 0, or
         KELVATO_RUN_AS naming no user the run may take the rights of; nothing
         touched
  128+n  stopped by signal n; every list left whole

Manual: man kelvato
)";

}  // namespace

std::string infoText(InfoRequest request, std::string_view programName) {
  switch (request) {
    case InfoRequest::kUsage: {
      const std::string name(programName);
      // The seven spaces are the width of "Usage: ", so both forms of the command line up. The
      // first line takes 40 columns besides the name: 48 for "kelvato1", and a name over 39
      // characters would pass 79. The body starts with its own line break, which leaves an empty
      // line after these two.
      return "Usage: " + name + " [--dry-run] [--] [TITLE TEXT...]\n       " + name +
             " --help | --version\n" + std::string(kUsageBody);
    }
    case InfoRequest::kVersion:
      // The version is returned after the switch, so each path through the function returns a
      // text.
      break;
  }
  // The literals are joined at compile time, so KELVATO_VERSION has to be a quoted string.
  return std::string(programName) + " " KELVATO_VERSION "\n";
}

std::string usageErrorLine(std::string_view programName, std::string_view what) {
  const std::string name(programName);
  return name + ": " + std::string(what) + "; usage: " + name +
         " [--dry-run] [--] [TITLE TEXT...] (" + name + " --help tells more)";
}

int showProgramInfo(Host& host, InfoRequest request, std::string_view programName) {
  try {
    Console console(host);
    const std::string text = infoText(request, programName);
    std::string_view rest = text;
    // Each pass prints up to the next line break and drops that much from the view: "a\n\nb\n"
    // prints "a", an empty line and "b". Text after the last break would not be printed, so
    // infoText has to end in one.
    for (std::size_t end; (end = rest.find('\n')) != std::string_view::npos;
         rest.remove_prefix(end + 1)) {
      console.printText(rest.substr(0, end), LineEnd::kYes);
    }
    return kExitDone;
  } catch (const std::exception& error) {
    try {
      // Building this line can throw as well as writing it, so both stand inside the inner try.
      host.reportProblem(std::string(programName) + ": " + error.what());
    } catch (...) {
      // Nobody is left to tell; the exit status still does.
    }
    return kExitFailed;
  }
}

}  // namespace kelvato
