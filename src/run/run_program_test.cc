// The program's front over the fake host: which word does what, whether the
// screens are held, and a dry run held to the run it stands for.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>

#include "base/failure.h"
#include "run/command_options.h"
#include "run/command_title.h"
#include "run/program_info.h"
#include "run/run.h"
#include "test_support/board_text.h"
#include "test_support/fake_host.h"
#include "test_support/sweep_board.h"

namespace kelvato {
namespace {

using support::Board;
using support::FakeHost;

constexpr int kEntries = 20;
// Enough for a list past 64 KiB, whose copies in a dry run are scratch files.
constexpr int kBigEntries = 2000;
constexpr std::string_view kDryRunLine =
    "kelvato2: dry run: nothing was written; no list, backup or temporary was created, changed "
    "or removed";

/// Makes the first area's name of the board in `host` run over its record,
/// too long for the header's area line: the run stops at it, critical.
void unplaceableFirstName(FakeHost& host) {
  host.files["C:\\SF\\SFFAREA.DAT"][2] = static_cast<char>(220);
}

/// A fresh fake host holding `board`, asked with `commandLine`.
struct BoardHost {
  BoardHost(const Board& board, std::string_view commandLine) {
    board.install(host);
    host.commandLine = commandLine;
    before = host.files;
  }
  int run() { return runProgram(host, "kelvato2"); }

  FakeHost host;
  std::map<std::string, std::string> before;
};

// ---- The first word decides ------------------------------------------------

enum class Outcome { kUsage, kVersion, kUsageError, kRun, kDryRun };

struct OptionCase {
  std::string_view commandLine;
  Outcome outcome;
  std::string_view title = "";  // for a run or a dry run
};

const OptionCase kOptionCases[] = {
    // About the program, whatever follows.
    {"--help", Outcome::kUsage},
    {"-h", Outcome::kUsage},
    {"-?", Outcome::kUsage},
    {"/?", Outcome::kUsage},
    {"--help me", Outcome::kUsage},
    {"  --help", Outcome::kUsage},
    {"\"/?\"", Outcome::kUsage},
    {"-n --help", Outcome::kUsage},
    {"--version", Outcome::kVersion},
    {"--version 2", Outcome::kVersion},
    // A dry run; the title follows.
    {"--dry-run", Outcome::kDryRun},
    {"-n", Outcome::kDryRun},
    {"-n My Board", Outcome::kDryRun, "MY BOARD"},
    {"\t-n\tTabbed  title ", Outcome::kDryRun, "TABBED  TITLE "},
    {"-n \tTab first", Outcome::kDryRun, "\tTAB FIRST"},  // one blank parts, the TAB stays
    {"-n -n twice", Outcome::kDryRun, "TWICE"},
    {"--dry-run -- --FUNKY--", Outcome::kDryRun, "--FUNKY--"},
    {"\"-n\" \"My Board\"", Outcome::kDryRun, "\"MY BOARD\""},
    // "--" ends the options.
    {"--", Outcome::kRun},
    {"-- --FUNKY--", Outcome::kRun, "--FUNKY--"},
    {"-- -n", Outcome::kRun, "-N"},
    {"--  --help", Outcome::kRun, "--HELP"},
    {"-- \t-X-", Outcome::kRun, "\t-X-"},
    // Meant as options, and none.
    {"--FUNKY--", Outcome::kUsageError},
    {"--bogus", Outcome::kUsageError},
    {"--HELP", Outcome::kUsageError},
    {"--Version", Outcome::kUsageError},
    {"--dry-run=yes", Outcome::kUsageError},
    {"--dryrun", Outcome::kUsageError},
    {"-v", Outcome::kUsageError},
    {"-H", Outcome::kUsageError},
    {"-N", Outcome::kUsageError},
    {" -x My Board", Outcome::kUsageError},
    {"-n --verbose", Outcome::kUsageError},
    {"\"--quiet\"", Outcome::kUsageError},
    {"-dry-run", Outcome::kUsageError},  // one dash is enough to be meant as an option
    {"-help", Outcome::kUsageError},
    {"-version", Outcome::kUsageError},
    {"-X-", Outcome::kUsageError},
    {"-ab", Outcome::kUsageError},
    {"-Files of the week", Outcome::kUsageError},
    // Titles, as ever.
    {"-= My Board =-", Outcome::kRun, "-= MY BOARD =-"},
    {"Files --new", Outcome::kRun, "FILES --NEW"},
    {"-", Outcome::kRun, "-"},
    {"---", Outcome::kRun, "---"},
    {"--1st", Outcome::kRun, "--1ST"},
    {"-1", Outcome::kRun, "-1"},
    {"/h", Outcome::kRun, "/H"},
    {"help", Outcome::kRun, "HELP"},
    {"\tTab first", Outcome::kRun, "\tTAB FIRST"},  // only blanks go from a title's start
    {"", Outcome::kRun},
};

int statusOf(Outcome outcome) { return outcome == Outcome::kUsageError ? 64 : 0; }

TEST(OptionRules, EachWordItsOutcomeAndOnlyARunTouchesTheBoard) {
  const Board board = support::mixedBoard(kEntries);
  for (const OptionCase& c : kOptionCases) {
    SCOPED_TRACE("command line \"" + std::string(c.commandLine) + "\"");
    BoardHost asked(board, c.commandLine);
    FakeHost& host = asked.host;
    EXPECT_EQ(asked.run(), statusOf(c.outcome));
    const std::string& screen = host.fakeTerminal().output;
    switch (c.outcome) {
      case Outcome::kUsage:
      case Outcome::kVersion: {
        const InfoRequest request =
            c.outcome == Outcome::kUsage ? InfoRequest::kUsage : InfoRequest::kVersion;
        EXPECT_EQ(screen, infoText(request, "kelvato2"));
        EXPECT_TRUE(host.problems.empty());
        break;
      }
      case Outcome::kUsageError:
        EXPECT_TRUE(host.operationLog.empty()) << "no file and no screen: " << host.operationLog[0];
        EXPECT_EQ(screen, "");
        ASSERT_EQ(host.problems.size(), 1u);
        EXPECT_TRUE(host.problems[0].starts_with("kelvato2: unknown option \""))
            << host.problems[0];
        EXPECT_NE(host.problems[0].find("; usage: kelvato2 [--dry-run] [--] [TITLE TEXT...]"),
                  std::string::npos)
            << host.problems[0];
        break;
      case Outcome::kRun:
      case Outcome::kDryRun:
        EXPECT_NE(screen.find("Total file areas      :   5 \n"), std::string::npos) << screen;
        EXPECT_EQ(commandTitle(readCommandOptions(c.commandLine).text), c.title);
        EXPECT_EQ(!host.problems.empty() && host.problems.back() == kDryRunLine,
                  c.outcome == Outcome::kDryRun);
        break;
    }
    const bool touched = c.outcome == Outcome::kRun;
    EXPECT_EQ(host.files != asked.before, touched);
    EXPECT_EQ(host.wroteTheBoard(), touched);
    // Whose rights: settled for a run and a dry run alone, before anything.
    const bool runs = c.outcome == Outcome::kRun || c.outcome == Outcome::kDryRun;
    ASSERT_EQ(host.rightsAsked.size(), runs ? 1u : 0u);
    if (runs) {
      EXPECT_EQ(host.rightsAsked[0].operationsBefore, 0);
    }
  }
}

// The line names the word and, where it is a slip of one, the option meant;
// else the way to make it a title.
TEST(OptionRules, AnUnknownOptionNamesTheNearestKnownOne) {
  struct Case {
    std::string_view commandLine;
    std::string_view what;
  } cases[] = {
      {"-dry-run", "unknown option \"-dry-run\" (did you mean --dry-run?)"},
      {"-help", "unknown option \"-help\" (did you mean --help?)"},
      {"-version", "unknown option \"-version\" (did you mean --version?)"},
      {"--dryrun", "unknown option \"--dryrun\" (did you mean --dry-run?)"},
      {"--HELP", "unknown option \"--HELP\" (did you mean --help?)"},
      {"--dry-run=yes", "unknown option \"--dry-run=yes\" (did you mean --dry-run?)"},
      {"-N My Board", "unknown option \"-N\" (did you mean -n?)"},
      {"-v", "unknown option \"-v\" (did you mean --version?)"},
      {"-d", "unknown option \"-d\" (did you mean --dry-run?)"},
      {"-n -dryrun", "unknown option \"-dryrun\" (did you mean --dry-run?)"},
      {"--verbose",
       "unknown option \"--verbose\" (a title that starts with \"-\" and a letter follows \"--\": "
       "kelvato2 -- --verbose)"},
      {"-X- Files",
       "unknown option \"-X-\" (a title that starts with \"-\" and a letter follows \"--\": "
       "kelvato2 -- -X-)"},
      {"-x",
       "unknown option \"-x\" (a title that starts with \"-\" and a letter follows \"--\": "
       "kelvato2 -- -x)"},
  };
  for (const Case& c : cases) {
    BoardHost asked(support::mixedBoard(kEntries), c.commandLine);
    EXPECT_EQ(asked.run(), 64) << c.commandLine;
    EXPECT_EQ(asked.host.problems,
              std::vector<std::string>{"kelvato2: " + std::string(c.what) +
                                       "; usage: kelvato2 [--dry-run] [--] [TITLE TEXT...] "
                                       "(kelvato2 --help tells more)"});
  }
}

// The header centres 72 bytes inside its frame: a longer title is refused
// before anything is read, with its length and the limit, dry run or not.
TEST(TitleRules, ATitleLongerThanTheHeaderCanCentreIsAUsageError) {
  struct Case {
    std::string commandLine;
    std::size_t length;  // of the title; 0: it is taken
  } cases[] = {
      {std::string(72, 'T'), 0},
      {"   " + std::string(72, 'T'), 0},  // the blanks before it are no part of it
      {"-n " + std::string(72, 'T'), 0},
      {std::string(73, 'T'), 73},
      {"-n " + std::string(73, 'T'), 73},
      {"-- " + std::string(36, 'T') + " " + std::string(36, 'T'), 73},
      {std::string(76, 'T'), 76},
      {std::string(77, 'T'), 77},
      {std::string(79, 'T'), 79},
      {std::string(80, 'T'), 80},
      {std::string(232, 'T'), 232},
      {std::string(233, 'T'), 233},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.commandLine.substr(0, 6) + "... of " + std::to_string(c.commandLine.size()));
    BoardHost asked(support::mixedBoard(kEntries), c.commandLine);
    const int status = asked.run();
    if (c.length == 0) {
      EXPECT_NE(status, 64);
      continue;
    }
    EXPECT_EQ(status, 64);
    EXPECT_TRUE(asked.host.operationLog.empty()) << asked.host.operationLog[0];
    EXPECT_EQ(asked.host.fakeTerminal().output, "");
    EXPECT_EQ(asked.host.problems,
              std::vector<std::string>{"kelvato2: a title of " + std::to_string(c.length) +
                                       " characters is longer than the header can centre (72 at "
                                       "most); usage: kelvato2 [--dry-run] [--] [TITLE TEXT...] "
                                       "(kelvato2 --help tells more)"});
  }
}

TEST(OptionRules, TheTitleOfARunIsTheTextAfterItsOptions) {
  BoardHost asked(support::mixedBoard(kEntries), "-- -N-");
  EXPECT_EQ(asked.run(), 0);
  const std::string& list = asked.host.files["C:\\FILES\\UTIL\\sffiles.bbs"];
  const std::string titleLine = list.substr(list.find("\r\n") + 2, 77);
  EXPECT_EQ(titleLine.find_first_not_of(" \xBA"), titleLine.find("-N-")) << titleLine;
}

// ---- Whose rights -------------------------------------------------------------

// The host is asked with SFFAREA.DAT's DOS path and KELVATO_RUN_AS as set.
TEST(Rights, AreAskedForTheAreaFileAndTheNamedUser) {
  for (std::string_view commandLine : {"My Board", "-n My Board"}) {
    BoardHost asked(support::mixedBoard(kEntries), commandLine);
    asked.host.env["SFPATH"] = "C:\\SF";
    asked.host.env["KELVATO_RUN_AS"] = "bbs";
    asked.run();
    ASSERT_EQ(asked.host.rightsAsked.size(), 1u) << commandLine;
    EXPECT_EQ(asked.host.rightsAsked[0].areaFilePath, "C:\\SF\\SFFAREA.DAT");
    EXPECT_EQ(asked.host.rightsAsked[0].runAs, "bbs");
  }
}

struct RightsCase {
  const char* name;
  FailureKind kind;
  int status;
  std::string line;
};

const RightsCase kRightsCases[] = {
    {"a user there is none of", FailureKind::kUsage, 64,
     "kelvato2: KELVATO_RUN_AS is \"bbs\": no user has that name; usage: kelvato2 [--dry-run] "
     "[--] [TITLE TEXT...] (kelvato2 --help tells more)"},
    {"rights that cannot be taken", FailureKind::kIo, 3, "kelvato2: no user has that name"},
};

// Rights the host cannot give end the run, or the dry run, before anything
// is shown or opened: a usage error for the setting, else with status 3.
TEST(Rights, ThatCannotBeTakenEndTheRunBeforeAnythingIsOpened) {
  for (const RightsCase& c : kRightsCases) {
    for (std::string_view commandLine : {"My Board", "-n My Board"}) {
      SCOPED_TRACE(std::string(c.name) + ", " + std::string(commandLine));
      BoardHost asked(support::mixedBoard(kEntries), commandLine);
      asked.host.env["KELVATO_RUN_AS"] = "bbs";
      asked.host.rightsFailure = Failure(c.kind, "no user has that name");
      EXPECT_EQ(asked.run(), c.status);
      EXPECT_EQ(asked.host.problems, std::vector<std::string>{c.line});
      EXPECT_TRUE(asked.host.operationLog.empty()) << asked.host.operationLog[0];
      EXPECT_EQ(asked.host.fakeTerminal().output, "");
    }
  }
}

// ---- Holding the screens ----------------------------------------------------

/// What a run sounded and waited.
struct Held {
  std::size_t tones;
  double seconds;  // on the fake monotonic clock
};

/// A run of `board` asked with `commandLine`, on a terminal or not, with
/// KELVATO_HOLD set to `hold` when there is one.
struct HeldRun {
  HeldRun(
      const Board& board, bool terminal, std::optional<std::string> hold,
      std::string_view commandLine = "My Board",
      const std::function<void(FakeHost&)>& prepare = [](FakeHost&) {})
      : asked(board, commandLine) {
    prepare(asked.host);
    asked.host.terminalOutput = terminal;
    if (hold) asked.host.env["KELVATO_HOLD"] = *hold;
    const double start = asked.host.monotonic;
    status = asked.run();
    held = {asked.host.tones.size(), asked.host.monotonic - start};
  }

  BoardHost asked;
  int status = -1;
  Held held{};
};

struct HoldCase {
  const char* hold;  // the value of KELVATO_HOLD; null: unset
  bool terminal;
  std::optional<bool> held;  // none: a usage error
};

const HoldCase kHoldCases[] = {
    {nullptr, true, true}, {nullptr, false, false}, {"", true, true},   {"", false, false},
    {"1", false, true},    {"1", true, true},       {"0", true, false}, {"0", false, false},
    {"yes", true, {}},     {"01", false, {}},       {" 1", true, {}},   {"2", false, {}},
};

TEST(Holding, KelvatoHoldOverridesTheTerminalOrIsAUsageError) {
  const Board board = support::mixedBoard(kEntries);
  for (const HoldCase& c : kHoldCases) {
    SCOPED_TRACE(std::string("KELVATO_HOLD ") +
                 (c.hold ? "\"" + std::string(c.hold) + "\"" : "unset") +
                 (c.terminal ? " on a terminal" : " without one"));
    for (std::string_view commandLine : {"My Board", "-n My Board"}) {
      const HeldRun run(board, c.terminal,
                        c.hold ? std::optional<std::string>(c.hold) : std::nullopt, commandLine);
      const FakeHost& host = run.asked.host;
      if (!c.held) {
        EXPECT_EQ(run.status, 64);
        EXPECT_TRUE(host.operationLog.empty());
        ASSERT_EQ(host.problems.size(), 1u);
        EXPECT_TRUE(host.problems[0].starts_with("kelvato2: KELVATO_HOLD is \"" +
                                                 std::string(c.hold) + "\", neither 1"))
            << host.problems[0];
        continue;
      }
      EXPECT_EQ(run.status, 0);
      EXPECT_EQ(run.held.tones > 0, *c.held);
      EXPECT_EQ(host.sleeps.empty(), !*c.held);
      EXPECT_EQ(run.held.seconds > 0, *c.held);
    }
  }
}

// Runs that show each kind of screen that is held.
struct HeldScreens {
  const char* name;
  std::function<void(FakeHost&)> prepare = [](FakeHost&) {};
};

const HeldScreens kHeldScreens[] = {
    {"a missing list and the summary"},
    {"no SFFAREA.DAT", [](FakeHost& host) { host.files.clear(); }},
    {"the critical screen", unplaceableFirstName},
};

// Without a terminal nothing sounds or waits; everything else is as on one,
// and KELVATO_HOLD=1 holds every screen as long as a terminal does.
TEST(Holding, WithoutATerminalNoScreenIsHeldUnlessAsked) {
  const Board board = support::mixedBoard(kEntries);
  for (const HeldScreens& screens : kHeldScreens) {
    SCOPED_TRACE(screens.name);
    HeldRun onTerminal(board, true, std::nullopt, "My Board", screens.prepare);
    HeldRun fromCron(board, false, std::nullopt, "My Board", screens.prepare);
    HeldRun watched(board, false, "1", "My Board", screens.prepare);
    EXPECT_GE(onTerminal.held.tones, 2u) << "a screen is held";
    EXPECT_GE(onTerminal.held.seconds, 2.0);
    EXPECT_EQ(fromCron.held.tones, 0u);
    EXPECT_EQ(fromCron.asked.host.sleeps, std::vector<double>()) << "no held time at all";
    EXPECT_EQ(fromCron.held.seconds, 0.0);
    EXPECT_EQ(watched.held.tones, onTerminal.held.tones);
    EXPECT_DOUBLE_EQ(watched.held.seconds, onTerminal.held.seconds);
    for (HeldRun* run : {&fromCron, &watched}) {
      EXPECT_EQ(run->status, onTerminal.status);
      EXPECT_EQ(run->asked.host.files, onTerminal.asked.host.files);
      EXPECT_EQ(run->asked.host.fakeTerminal().output, onTerminal.asked.host.fakeTerminal().output);
      EXPECT_EQ(run->asked.host.problems, onTerminal.asked.host.problems);
    }
  }
}

// ---- A dry run ----------------------------------------------------------------

struct DryRunCase {
  const char* name;
  std::string title = "My Board";
  std::function<void(FakeHost&)> prepare = [](FakeHost&) {};
  int status = 0;
};

const DryRunCase kDryRunCases[] = {
    {"a board never run over: no backup yet"},
    {"a board run over before", "My Board",
     [](FakeHost& host) {
       FakeHost before;
       before.env = host.env;
       before.files = host.files;
       before.commandLine = "Old title";
       runProgram(before, "kelvato2");
       host.files = before.files;
     }},
    {"no SFFAREA.DAT", "My Board", [](FakeHost& host) { host.env["SFPATH"] = "C:\\NOWHERE"; }, 2},
    {"a board another run holds", "My Board",
     [](FakeHost& host) { host.boardLockedElsewhere = true; }, 4},
    {"an area name that cannot be placed", "My Board", unplaceableFirstName, 3},
    {"a list the host will not replace, rewritten in place", "My Board",
     [](FakeHost& host) { host.unreplaceable.insert("C:\\FILES\\UTIL\\sffiles.bbs"); }},
    {"a notice of the host", "My Board",
     [](FakeHost& host) { host.notices.push_back("a permission it could not give"); }},
    {"a list that cannot be read", "My Board",
     [](FakeHost& host) { host.unopenable.insert("C:\\TOOLS\\sffiles.bbs"); }},
    {"a stop request", "My Board", [](FakeHost& host) { host.stop = StopRequest::kTerminate; },
     128 + 15},
};

// The dry run shows what the run shows, tells what it tells and ends as it
// ends, and writes nothing; one line more at the end says so. Its copies of
// the long list are scratch files, all gone by the end.
TEST(DryRun, IsTheRunWithoutWriting) {
  const Board board = support::mixedBoard(kBigEntries);
  for (const DryRunCase& c : kDryRunCases) {
    SCOPED_TRACE(c.name);
    BoardHost real(board, "-- " + c.title);
    BoardHost dry(board, "--dry-run " + c.title);
    for (BoardHost* asked : {&real, &dry}) {
      c.prepare(asked->host);
      asked->before = asked->host.files;
    }
    EXPECT_EQ(real.run(), c.status);
    EXPECT_EQ(dry.run(), c.status);
    EXPECT_EQ(dry.host.fakeTerminal().output, real.host.fakeTerminal().output);
    std::vector<std::string> told = real.host.problems;
    told.emplace_back(kDryRunLine);
    EXPECT_EQ(dry.host.problems, told);
    EXPECT_EQ(dry.host.tones.size(), real.host.tones.size()) << "held as the run is";
    EXPECT_EQ(dry.host.files, dry.before);
    EXPECT_FALSE(dry.host.wroteTheBoard());
    EXPECT_TRUE(dry.host.scratchFiles.empty());
    if (c.status == 0) {
      EXPECT_NE(std::find(dry.host.operationLog.begin(), dry.host.operationLog.end(),
                          "createScratchFile"),
                dry.host.operationLog.end())
          << "the long list's copies went to scratch files";
    }
    if (c.status != 2) {
      EXPECT_NE(std::find(dry.host.operationLog.begin(), dry.host.operationLog.end(), "lock"),
                dry.host.operationLog.end())
          << "the board is locked as for a run";
    }
  }
}

// Scratch files that cannot be written end the dry run as a full disk ends
// the run, on the same screens with the same status; the reason is the
// scratch file's, and the board's files are as they were.
TEST(DryRun, EndsAsTheRunOnAFullDiskWhenItsScratchFileIsFull) {
  const Board board = support::mixedBoard(kBigEntries);
  BoardHost real(board, "My Board");
  BoardHost dry(board, "--dry-run My Board");
  for (BoardHost* asked : {&real, &dry}) asked->host.diskFullAfterBytes = 100 * 1024;
  EXPECT_EQ(real.run(), 3);
  EXPECT_EQ(dry.run(), 3);
  EXPECT_EQ(dry.host.fakeTerminal().output, real.host.fakeTerminal().output);
  // The same lines, the scratch file named where the run names its temporary.
  std::vector<std::string> told = real.host.problems;
  ASSERT_FALSE(told.empty());
  const std::string temporary = "C:\\FILES\\UTIL\\sffiles.$$$";
  const std::size_t at = told[0].find(temporary);
  ASSERT_NE(at, std::string::npos) << told[0];
  told[0].replace(at, temporary.size(), "scratch N");
  told.emplace_back(kDryRunLine);
  std::vector<std::string> dryTold = dry.host.problems;
  for (std::string& line : dryTold) {
    const std::size_t number = line.find("scratch ") + 8;
    if (number == 7) continue;  // no scratch file named
    const std::size_t end = line.find_first_not_of("0123456789", number);
    line.replace(number, end - number, "N");
  }
  EXPECT_EQ(dryTold, told);
  EXPECT_EQ(dry.host.files, dry.before);
  EXPECT_FALSE(dry.host.wroteTheBoard());
  EXPECT_TRUE(dry.host.scratchFiles.empty());
}

// The new content an interrupted run left is the host's to put in place:
// a dry run reads the list as it stands and leaves both for the next run.
TEST(DryRun, LeavesAnInterruptedRewriteToTheNextRun) {
  const Board board = support::mixedBoard(kEntries);
  const std::string list = "C:\\TOOLS\\sffiles.bbs";
  BoardHost dry(board, "--dry-run My Board");
  dry.host.files[FakeHost::readyPathFor(list)] = dry.host.files[list];
  dry.host.files[list].resize(10);
  dry.before = dry.host.files;
  EXPECT_EQ(dry.run(), 0);
  EXPECT_EQ(dry.host.files, dry.before);
  EXPECT_FALSE(dry.host.wroteTheBoard());
  EXPECT_EQ(dry.host.problems.back(), kDryRunLine);
}

}  // namespace
}  // namespace kelvato
