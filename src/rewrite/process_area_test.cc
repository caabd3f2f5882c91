#include "rewrite/process_area.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <random>

#include "base/failure.h"
#include "rewrite/header_block.h"
#include "spitfire/file_entry.h"
#include "test_support/board_text.h"
#include "test_support/fails_with.h"
#include "test_support/fake_host.h"

namespace kelvato {
namespace {

using support::crlfLines;
using support::entryLine;
using support::FakeHost;
using support::referenceLines;

constexpr std::string_view kList = "C:\\FILES\\UTIL\\sffiles.bbs";
constexpr std::string_view kBackup = "C:\\FILES\\UTIL\\sffiles.bak";

// The path ends in a backslash because the list's name is appended to it without a separator.
const AreaRecord kUtilities{"Utilities", "C:\\FILES\\UTIL\\", 0};

// The expected header comes from the same headerBlockLines that processArea uses. These tests
// therefore check which values reach the header and where it is put, not its layout, which
// header_block_test.cc covers.
std::string header(std::string_view title, float number, std::string_view name, float files,
                   float bytes) {
  std::vector<std::string> lines;
  for (auto& line : headerBlockLines(title, number, name, files, bytes)) lines.push_back(line);
  return crlfLines(lines);
}

class ProcessAreaTest : public ::testing::Test {
 protected:
  void process(const AreaRecord& record = kUtilities, std::string_view title = "MY BBS") {
    // Counted up before the call, so a test's first run is area 1 and its second is area 2. The
    // report is shared by the runs too: processArea resets its counts and stage, but adds to its
    // notices.
    areaNumber += 1;
    processArea(host, console, record, areaNumber, title, report);
  }
  // Indexing creates an empty file when there is none, so a test that a file is absent has to ask
  // host.files.count instead.
  std::string& file(std::string_view path) { return host.files[std::string(path)]; }

  // Must stay above console, which is constructed from it; members are initialised in the order of
  // their declaration.
  FakeHost host;
  Console console{host};
  float areaNumber = 0;
  AreaReport report;
};

/// processArea over a fresh fake host holding `list` as the list; what
/// happened, the failure included.
struct Outcome {
  // Empty when the run finished without a Failure.
  std::optional<Failure> failure;
  AreaReport report;
};
/// processArea of the Utilities area over `host`, with a console of its own.
void processUtilities(FakeHost& host, std::string_view title, AreaReport& report) {
  Console console(host);
  // The area number is fixed at 1, so repeated runs over one host with the same title ask for the
  // same header.
  processArea(host, console, kUtilities, 1, title, report);
}
Outcome processOn(FakeHost& host, std::string_view title = "T") {
  Outcome outcome;
  try {
    // The report is filled in by reference, so what was recorded before a failure is still in the
    // outcome.
    processUtilities(host, title, outcome.report);
  } catch (const Failure& failure) {
    outcome.failure = failure;
  }
  return outcome;
}

const std::string kBig = entryLine("BIG.ZIP", "12,345");
const std::string kHuge = entryLine("HUGE.ZIP", "1,234,567");
const std::string kSmall = entryLine("SMALL.TXT", "999");
// A continuation of a description, not an entry: it adds nothing to the counts. It is kept after
// the first entry, but would be dropped before it.
const std::string kMore = std::string(33, ' ') + "more description";

TEST_F(ProcessAreaTest, BacksUpCountsAndRewritesUnderAHeader) {
  const std::string original = crlfLines({"Old banner", "", kBig, kMore, kHuge});
  file(kList) = original;
  // process() adds one, which makes this area 3 in the header below.
  areaNumber = 2;
  process();
  EXPECT_EQ(report.stage, AreaStage::kDone);
  EXPECT_EQ(report.counts.areaFiles, 2);
  EXPECT_EQ(report.counts.areaBytes, 12345 + 1234567);
  EXPECT_EQ(report.notices, std::vector<std::string>());
  EXPECT_EQ(file(kBackup), original);
  // The banner and the blank line are gone from the list but still in the backup. The sizes add up
  // to 12,345 + 1,234,567 = 1,246,912.
  EXPECT_EQ(file(kList),
            header("MY BBS", 3, "Utilities", 2, 1246912) + crlfLines({kBig, kMore, kHuge}));
  EXPECT_EQ(host.openFiles, 0);
}

TEST_F(ProcessAreaTest, SecondRunReplacesTheHeaderAndKeepsTheEntries) {
  file(kList) = crlfLines({"banner", kBig, kMore});
  process();
  const std::string once = file(kList);
  // The first run's header lines are not entries, so this run drops them like any banner;
  // otherwise each run would stack another header on top.
  process(kUtilities, "OTHER TITLE");
  EXPECT_EQ(file(kBackup), once);
  EXPECT_EQ(file(kList),
            header("OTHER TITLE", 2, "Utilities", 1, 12345) + crlfLines({kBig, kMore}));
}

TEST_F(ProcessAreaTest, FirstLineAnEntryDropsNothing) {
  // With an entry on the first line there is nothing to drop, and the header simply goes in front.
  file(kList) = crlfLines({kBig, kMore});
  process();
  EXPECT_EQ(file(kList), header("MY BBS", 1, "Utilities", 1, 12345) + crlfLines({kBig, kMore}));
}

TEST_F(ProcessAreaTest, SmallFilesBeforeTheFirstLargeOneAreKeptAndCounted) {
  // A size below 1,000 has no comma, yet its line must count as an entry. If it did not, SMALL.TXT
  // would be dropped along with the banner.
  file(kList) = crlfLines({"banner", kSmall, kBig});
  process();
  EXPECT_EQ(report.counts.areaFiles, 2);
  EXPECT_EQ(report.counts.areaBytes, 999 + 12345);
  EXPECT_EQ(file(kList), header("MY BBS", 1, "Utilities", 2, 13344) + crlfLines({kSmall, kBig}));
}

TEST_F(ProcessAreaTest, ListsWithoutEntriesStayAsTheyAre) {
  for (std::string original : {std::string(), crlfLines({"Only a banner", "", "  and more"})}) {
    file(kList) = original;
    file(kBackup) = "stale";
    process();
    EXPECT_EQ(file(kList), original);
    // The backup is made before it is known whether there are entries, so the stale one is
    // replaced even here. Only the progress line and the rewrite are skipped.
    EXPECT_EQ(file(kBackup), original);
    EXPECT_EQ(report.counts.areaFiles, 0);
    EXPECT_EQ(console.screen().rowText(1), std::string(80, ' ')) << "no progress line";
  }
}

TEST_F(ProcessAreaTest, CtrlZEndsTheListAndIsNotReproduced) {
  file(kList) = crlfLines({kBig}) + "\x1A" + "junk after";
  process();
  // The backup stops short of the Ctrl-Z, and since the new list is written from the backup, the
  // mark and the junk after it vanish from both.
  EXPECT_EQ(file(kBackup), crlfLines({kBig}));
  EXPECT_EQ(file(kList), header("MY BBS", 1, "Utilities", 1, 12345) + crlfLines({kBig}));
}

// SFPATH gives the same paths with or without its trailing backslash, and an empty one gives
// relative paths. The area number becomes the list's extension, here 7.
TEST_F(ProcessAreaTest, DisplayListsLiveUnderSfpath) {
  struct Case {
    std::string sfPath;
    std::string list;
    std::string backup;
  } cases[] = {{"C:\\SF", "C:\\SF\\DISPLAY\\SFFILES.7", "C:\\SF\\DISPLAY\\SFFILES.BAK"},
               {"C:\\SF\\", "C:\\SF\\DISPLAY\\SFFILES.7", "C:\\SF\\DISPLAY\\SFFILES.BAK"},
               {"", "DISPLAY\\SFFILES.7", "DISPLAY\\SFFILES.BAK"}};
  for (const Case& c : cases) {
    FakeHost fresh;
    Console screen(fresh);
    AreaReport shown;
    fresh.env["SFPATH"] = c.sfPath;
    fresh.files[c.list] = crlfLines({kBig});
    // The record's own path is ignored for this kind of area.
    processArea(fresh, screen, {"Display", "C:\\IGNORED\\", 1}, 7, "", shown);
    EXPECT_EQ(fresh.files[c.backup], crlfLines({kBig})) << c.sfPath;
    EXPECT_EQ(fresh.files[c.list], header("", 7, "Display", 1, 12345) + crlfLines({kBig}));
    // processArea hands the progress line a path only for display lists, so the path on the screen
    // also shows that the area was taken as one.
    EXPECT_EQ(screen.screen().rowText(2).substr(44, c.list.size()), c.list);
  }
}

TEST_F(ProcessAreaTest, AreaPathIsUsedExactlyAsStored) {
  // No separator is added: C:\FILES\UTIL and sffiles.bbs join to C:\FILES\UTILsffiles.bbs.
  file("C:\\FILES\\UTILsffiles.bbs") = crlfLines({kBig});
  process({"Utilities", "C:\\FILES\\UTIL", 0});
  EXPECT_EQ(file("C:\\FILES\\UTILsffiles.bak"), crlfLines({kBig}));
}

TEST_F(ProcessAreaTest, MissingListFailsWhileOpeningTheList) {
  // Left over as if from an earlier area. They must be zero afterwards, because processArea clears
  // the counts before it tries to open the list.
  report.counts = {5, 500};
  EXPECT_TRUE(failsWith(FailureKind::kIo, std::string(kList) + ": No such file or directory",
                        [&] { process(); }));
  EXPECT_EQ(report.stage, AreaStage::kOpeningList);
  EXPECT_EQ(report.counts.areaFiles, 0);
  EXPECT_EQ(report.counts.areaBytes, 0);
  EXPECT_FALSE(host.files.count(std::string(kBackup)));
}

TEST_F(ProcessAreaTest, BackupThatCannotBeCreatedLeavesTheListUntouched) {
  const std::string original = crlfLines({kBig});
  file(kList) = original;
  file(kBackup) = "the last good backup";
  // The backup is first written under a temporary name, so refusing that name stops the run before
  // the old backup is touched.
  host.unopenable.insert(FakeHost::temporaryPathFor(kBackup));
  EXPECT_TRUE(failsWith(FailureKind::kIo,
                        FakeHost::temporaryPathFor(kBackup) + ": Permission denied",
                        [&] { process(); }));
  EXPECT_EQ(report.stage, AreaStage::kBackingUp);
  EXPECT_EQ(file(kList), original);
  EXPECT_EQ(file(kBackup), "the last good backup");
  // The list was already open when the failure was raised, so it has to be closed as the exception
  // unwinds.
  EXPECT_EQ(host.openFiles, 0);
}

TEST_F(ProcessAreaTest, TitleThatCannotBePlacedLeavesTheListAsItWas) {
  const std::string original = crlfLines({"banner", kBig});
  file(kList) = original;
  EXPECT_TRUE(failsWith(FailureKind::kIllegalCall,
                        "text cannot be placed at column 0 of a header line",
                        [&] { process(kUtilities, std::string(77, 'T')); }));
  EXPECT_EQ(report.stage, AreaStage::kRewriting);
  EXPECT_EQ(file(kList), original);
  EXPECT_EQ(file(kBackup), original);
  EXPECT_FALSE(host.files.count(FakeHost::temporaryPathFor(kList))) << "no temporary left";
  EXPECT_EQ(host.openFiles, 0);
}

// The list is only ever replaced whole: until the rename it is the
// original, and no operation of the rewrite writes to it.
TEST_F(ProcessAreaTest, TheListIsReplacedAtOnceNeverWrittenInPlace) {
  file(kList) = crlfLines({"banner", kBig, kMore});
  process();
  for (std::size_t i = 0; i < host.operationLog.size(); ++i) {
    // The log and the paths run in parallel: entry i of each describes the same operation. An
    // operation on the list under a name not allowed below fails the test.
    if (host.operationPaths[i] != kList) continue;
    const std::string& what = host.operationLog[i];
    EXPECT_TRUE(what == "finishInterruptedRewrite" || what == "openForReading" || what == "read" ||
                what == "readAt" || what == "stamp" || what == "close" || what == "mayLeaveAlone" ||
                what == "createReplacement" || what == "commit" || what == "syncDirectory")
        << what;
  }
}

// Another program (the board logging an upload) wrote the list while it
// was processed: what it wrote stays, and the operator is told.
TEST_F(ProcessAreaTest, AListChangedMeanwhileIsLeftAsItNowIs) {
  const std::string original = crlfLines({"banner", kBig});
  const std::string appended = original + crlfLines({kSmall});
  // In both cases the change comes after processArea has taken the list's stamp, so the commit,
  // which compares against that stamp, finds another file than the one that was counted.
  for (const char* when : {"backup", "rewrite"}) {
    FakeHost board;
    board.files[std::string(kList)] = original;
    board.onOperation = [&board, &appended, when](long) {
      const std::string& now = board.operationLog.back();
      const bool ofList = board.operationPaths.back() == kList;
      const bool inBackup = std::string(when) == "backup" && now == "read" && ofList;
      const bool inRewrite = std::string(when) == "rewrite" && now == "createReplacement";
      if (inBackup || inRewrite) board.files[std::string(kList)] = appended;
    };
    const Outcome outcome = processOn(board);
    EXPECT_FALSE(outcome.failure) << when;
    EXPECT_EQ(board.files[std::string(kList)], appended) << when;
    EXPECT_EQ(outcome.report.notices,
              std::vector<std::string>{std::string(kList) +
                                       ": changed while it was processed; left as it now is"})
        << when;
    // The new content that was not put in place must not stay behind as a temporary file.
    EXPECT_FALSE(board.files.count(FakeHost::temporaryPathFor(kList))) << when;
  }
}

// The backup read back holds no entry after all (something replaced it
// between the passes): the list is left as it was, never emptied.
TEST_F(ProcessAreaTest, NoEntryInTheBackupAfterAllLeavesTheList) {
  const std::string original = crlfLines({"banner", kBig});
  file(kList) = original;
  host.onOperation = [this](long) {
    // rewriteList opens the backup afresh by its name, and the hook swaps the content at that
    // moment. RewritePass then meets no entry, and rewriteList returns before it commits anything.
    if (host.operationLog.back() == "openForReading" && host.operationPaths.back() == kBackup) {
      file(kBackup) = crlfLines({"only a banner now"});
    }
  };
  process();
  EXPECT_EQ(file(kList), original);
  EXPECT_FALSE(host.files.count(FakeHost::temporaryPathFor(kList)));
}

// A list the host cannot replace (one with other hard links) is written in
// place from the backup, which is complete first; a failure there restores it.
TEST_F(ProcessAreaTest, AListThatCannotBeReplacedIsRewrittenInPlace) {
  const std::string original = crlfLines({"banner", kBig, kMore});
  FakeHost clean;
  clean.files[std::string(kList)] = original;
  // Makes the host refuse the replacement, so that rewriteList falls back to commitInPlace.
  clean.unreplaceable.insert(std::string(kList));
  ASSERT_FALSE(processOn(clean).failure);
  const std::string rewritten = clean.files[std::string(kList)];
  EXPECT_EQ(rewritten, header("T", 1, "Utilities", 1, 12345) + crlfLines({kBig, kMore}));
  for (long k = 1; k <= clean.operations; ++k) {
    FakeHost faulty;
    faulty.files[std::string(kList)] = original;
    faulty.unreplaceable.insert(std::string(kList));
    faulty.failAtOperation = k;
    // The outcome is not looked at here; what counts is that the list is whole and the files are
    // closed, whichever operation failed.
    processOn(faulty);
    const std::string& list = faulty.files[std::string(kList)];
    EXPECT_TRUE(list == original || list == rewritten) << "operation " << k;
    EXPECT_EQ(faulty.openFiles, 0) << k;
    // The next run finishes the job whatever was left, from a whole list.
    faulty.failAtOperation = 0;
    // Runs on the same host, with whatever files the failed run left there; 0 turns the injection
    // off, as operations count from 1. A list that was already rewritten comes out the same again,
    // because its header is dropped and an equal one put in front.
    EXPECT_FALSE(processOn(faulty).failure) << k;
    EXPECT_EQ(faulty.files[std::string(kList)], rewritten) << k;
    EXPECT_FALSE(faulty.files.count(FakeHost::readyPathFor(kList))) << k;
  }
}

// What the host tells of a commit (the backup's, then the list's) is the
// area's to report, in that order.
TEST_F(ProcessAreaTest, WhatACommitTellsIsReportedWithTheArea) {
  FakeHost board;
  board.files[std::string(kList)] = crlfLines({"banner", kBig});
  board.commitNotices[std::string(kBackup)] = "the backup has not the list's owner";
  board.commitNotices[std::string(kList)] = "written in place: it has other hard links";
  const auto outcome = processOn(board);
  ASSERT_FALSE(outcome.failure);
  EXPECT_EQ(outcome.report.notices,
            (std::vector<std::string>{"the backup has not the list's owner",
                                      "written in place: it has other hard links"}));
}

// A run that stopped while it wrote a list in place, its new content marked
// ready: the next run writes that first, says so, and counts the whole list.
TEST_F(ProcessAreaTest, AnInterruptedInPlaceRewriteIsFinishedBeforeTheCount) {
  const std::string rewritten = header("T", 1, "Utilities", 1, 12345) + crlfLines({kBig, kMore});
  FakeHost board;
  // A header line takes 79 bytes with its CR LF, so the cut falls in the second one and no entry
  // is left. Counted as it stands, this list would seem empty and its stump would replace the good
  // backup.
  board.files[std::string(kList)] = rewritten.substr(0, 100);  // cut short by a kill
  board.files[FakeHost::readyPathFor(kList)] = rewritten;
  board.files[std::string(kBackup)] = crlfLines({"banner", kBig, kMore});
  const Outcome outcome = processOn(board);
  EXPECT_FALSE(outcome.failure);
  EXPECT_EQ(board.files[std::string(kList)], rewritten);
  // The count starts from the finished list, so the backup now holds that list, header included,
  // and no longer the one with the banner.
  EXPECT_EQ(board.files[std::string(kBackup)], rewritten);
  EXPECT_FALSE(board.files.count(FakeHost::readyPathFor(kList)));
  EXPECT_EQ(outcome.report.notices,
            std::vector<std::string>{std::string(kList) +
                                     ": finished the rewrite an interrupted run had begun"});
}

// A list written since a killed run began rewriting it (the host set the
// killed run's new list aside) is counted and backed up as it now is, and
// left as it is; one whose rewrite a live run holds is not even read.
TEST_F(ProcessAreaTest, AnUnfinishedRewriteTheHostCannotFinishLeavesTheList) {
  const std::string rewritten = header("T", 1, "Utilities", 1, 12345) + crlfLines({kBig, kMore});
  const std::string now = rewritten.substr(0, 79) + crlfLines({kHuge});  // a header line, an upload
  const std::string previous = crlfLines({"banner", kBig, kMore});
  for (const bool live : {false, true}) {
    SCOPED_TRACE(live ? "a live run's" : "written since");
    FakeHost board;
    board.files[std::string(kList)] = now;
    board.files[FakeHost::readyPathFor(kList)] = rewritten;
    board.files[std::string(kBackup)] = previous;
    (live ? board.liveMarks : board.writtenSinceKill).insert(std::string(kList));
    const Outcome outcome = processOn(board);
    EXPECT_FALSE(outcome.failure);
    EXPECT_EQ(board.files[std::string(kList)], now);
    if (live) {
      EXPECT_EQ(board.files[std::string(kBackup)], previous);
      EXPECT_EQ(outcome.report.counts.areaFiles, 0.0F);
      EXPECT_EQ(outcome.report.notices,
                std::vector<std::string>{std::string(kList) +
                                         ": another run is rewriting it now; left alone"});
    } else {
      EXPECT_EQ(board.files[std::string(kBackup)], now);
      EXPECT_EQ(board.files[std::string(kList) + ".UNFINISHED"], rewritten);
      EXPECT_EQ(outcome.report.counts.areaFiles, 1.0F);
      EXPECT_EQ(outcome.report.notices, std::vector<std::string>());
    }
  }
}

// A write in place that fails once the list was emptied puts the backup
// back only while the backup is what the new list was made from; else the
// ready mark stays for the next run.
TEST_F(ProcessAreaTest, AFailedWriteInPlaceIsUndoneOnlyFromTheBackupItWasMadeFrom) {
  for (const bool backupChanged : {false, true}) {
    SCOPED_TRACE(backupChanged ? "the backup changed" : "the backup as it was");
    FakeHost board;
    const std::string original = crlfLines({"banner", kBig, kMore});
    board.files[std::string(kList)] = original;
    board.unreplaceable.insert(std::string(kList));
    // Once the new list is marked ready: the list's write fails after it
    // was emptied (the mark's write over it is the second operation on).
    board.onOperation = [&board, backupChanged](long operation) {
      if (board.operationLog.back() != "markReady") return;
      board.failAtOperation = operation + 2;
      if (backupChanged) board.files[std::string(kBackup)] += "changed\r\n";
    };
    const Outcome outcome = processOn(board);
    ASSERT_TRUE(outcome.failure);
    if (backupChanged) {
      EXPECT_TRUE(board.files.count(FakeHost::readyPathFor(kList)));
    } else {
      EXPECT_EQ(board.files[std::string(kList)], original);
      EXPECT_FALSE(board.files.count(FakeHost::readyPathFor(kList)));
    }
  }
}

// Whatever operation fails, the list holds its original or its rewritten
// bytes, and whenever it is not the original the backup is.
TEST_F(ProcessAreaTest, AFailureAtAnyOperationLosesNoList) {
  const std::string original = crlfLines({"banner", kBig, kMore, kHuge});
  FakeHost clean;
  clean.files[std::string(kList)] = original;
  ASSERT_FALSE(processOn(clean).failure);
  const std::string rewritten = clean.files[std::string(kList)];
  for (long k = 1; k <= clean.operations; ++k) {
    FakeHost faulty;
    faulty.files[std::string(kList)] = original;
    faulty.failAtOperation = k;
    AreaReport faultyReport;
    // Operation k is entry k - 1 of the clean run's log, since the faulty run does the same things
    // up to that point. Unlike in the in-place test above, every injected failure has to come out
    // as a Failure.
    EXPECT_TRUE(failsWith(FailureKind::kIo, "injected failure of " + clean.operationLog[k - 1],
                          [&] { processUtilities(faulty, "T", faultyReport); }))
        << "operation " << k;
    const std::string& list = faulty.files[std::string(kList)];
    EXPECT_TRUE(list == original || list == rewritten) << "operation " << k;
    // A list that is no longer the original has been replaced, and by then the backup must already
    // be in place, or the operator's old text would be lost.
    if (list != original) {
      EXPECT_EQ(faulty.files[std::string(kBackup)], original) << k;
    }
    EXPECT_EQ(faulty.openFiles, 0) << k;
  }
}

// Lists of many buffers' worth, plain runs broken now and then by bytes the
// line rules change: the backup is the list's lines each ended by CR LF, and
// the list is the header and those lines from the first entry on.
TEST_F(ProcessAreaTest, LargeListsComeOutAsTheLineRulesSay) {
  // The fixed seed gives the same lists on every run, so a failing round can be repeated.
  std::mt19937 random(11);
  // The NUL is built by count because a "\0" literal would convert to an empty string.
  const std::string odd[] = {"\n", "\r", std::string(1, '\0'), "\n\r", "x\n", "\r\r\n"};
  for (int round = 0; round < 6; ++round) {
    std::string original;
    for (int i = 0; original.size() < 200'000; ++i) {
      // Even rounds begin with a banner to drop; in odd rounds the first line is an entry or a
      // continuation line.
      if (i == 0 && round % 2 == 0) original += "banner\r\n";
      // About one line in three is a continuation, and about one in 500 ends in something other
      // than CR LF.
      original += random() % 3 == 0 ? kMore : entryLine("F" + std::to_string(i) + ".ZIP", "1,234");
      original += random() % 500 == 0 ? odd[random() % std::size(odd)] : "\r\n";
    }
    // The literal is split because a hex escape takes in every hex digit that follows: joined up,
    // the a and f of "after" would become part of it.
    if (round == 5)
      original +=
          "\x1A"
          "after the end";
    FakeHost fresh;
    fresh.files[std::string(kList)] = original;
    const Outcome outcome = processOn(fresh);
    ASSERT_FALSE(outcome.failure) << round;

    std::string normalised;
    std::string kept;
    AreaCounts counts;
    for (const std::string& line : referenceLines(original)) {
      normalised += line + "\r\n";
      if (isFileEntry(line)) {
        counts.areaFiles += 1;
        // Rounded to single precision after each entry, as CountPass does, rather than once at the
        // end.
        counts.areaBytes = static_cast<float>(counts.areaBytes + sizeValue(line));
      }
      // Starts with the first entry itself and then takes every line, continuation lines included.
      if (counts.areaFiles > 0) kept += line + "\r\n";
    }
    EXPECT_EQ(fresh.files[std::string(kBackup)], normalised) << round;
    EXPECT_EQ(fresh.files[std::string(kList)],
              header("T", 1, "Utilities", counts.areaFiles, counts.areaBytes) + kept)
        << round;
    EXPECT_EQ(outcome.report.counts.areaFiles, counts.areaFiles) << round;
  }
}

// A stop request that lands while a list of several buffers is being read
// (for its backup, or back from it) stops the area at the next line: the
// run is really interrupted, and the list is still the original.
TEST_F(ProcessAreaTest, AStopRequestMidListStopsAtALineWithTheListWhole) {
  std::string original = "banner\r\n";
  for (int i = 0; original.size() < 300'000; ++i) {
    original += entryLine("F" + std::to_string(i), "1,000") + "\r\n";
  }
  FakeHost clean;
  clean.files[std::string(kList)] = original;
  ASSERT_FALSE(processOn(clean).failure);
  // A stop during the last read of a file may come after its last check.
  std::map<std::string, long> lastRead;
  for (long at = 1; at <= clean.operations; ++at) {
    // Later reads overwrite earlier ones, which leaves the number of the last read of each path.
    if (clean.operationLog[at - 1] == "read") lastRead[clean.operationPaths[at - 1]] = at;
  }
  int reads = 0;
  for (long at = 1; at <= clean.operations; ++at) {
    // Leaves reads of the list and of the backup that still have more of the file to come, so a
    // line check is sure to follow the stop.
    if (clean.operationLog[at - 1] != "read" || lastRead[clean.operationPaths[at - 1]] == at) {
      continue;
    }
    ++reads;
    FakeHost interrupted;
    interrupted.files[std::string(kList)] = original;
    interrupted.stopAtOperation = at;
    AreaReport interruptedReport;
    EXPECT_TRUE(stopsWith(StopRequest::kTerminate, "interrupted by signal 15",
                          [&] { processUtilities(interrupted, "T", interruptedReport); }))
        << "operation " << at;
    // Both passes come before the commit of the new list, so a stop in either leaves the original
    // in place, and the half-written replacement is removed.
    EXPECT_EQ(interrupted.files[std::string(kList)], original) << at;
    EXPECT_FALSE(interrupted.files.count(FakeHost::temporaryPathFor(kList))) << at;
    EXPECT_EQ(interrupted.openFiles, 0) << at;
  }
  // Keeps the loop from passing without having tested anything, should the files ever fit into too
  // few reads.
  EXPECT_GE(reads, 4) << "the stop landed inside both passes";
}

}  // namespace
}  // namespace kelvato
