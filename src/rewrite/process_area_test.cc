#include "rewrite/process_area.h"

#include <gtest/gtest.h>

#include <random>

#include "errors/failure.h"
#include "rewrite/header_block.h"
#include "spitfire/file_entry.h"
#include "spitfire/text_input.h"
#include "test_support/board_text.h"
#include "test_support/fake_host.h"

namespace kelvato {
namespace {

using testing::crlfLines;
using testing::entryLine;
using testing::FakeHost;

constexpr std::string_view kList = "C:\\FILES\\UTIL\\sffiles.bbs";
constexpr std::string_view kBackup = "C:\\FILES\\UTIL\\sffiles.bak";

const AreaRecord kUtilities{"Utilities", "C:\\FILES\\UTIL\\", 0};

std::string header(std::string_view title, float number, std::string_view name, float files,
                   float bytes) {
  std::vector<std::string> lines;
  for (auto& line : headerBlockLines(title, number, name, files, bytes)) lines.push_back(line);
  return crlfLines(lines);
}

class ProcessAreaTest : public ::testing::Test {
 protected:
  void process(const AreaRecord& record = kUtilities, std::string_view title = "MY BBS") {
    processArea(host, console, state, record, title);
  }
  std::string& file(std::string_view path) { return host.files[std::string(path)]; }

  FakeHost host;
  Console console{host};
  RunState state;
};

const std::string kBig = entryLine("BIG.ZIP", "12,345");
const std::string kHuge = entryLine("HUGE.ZIP", "1,234,567");
const std::string kSmall = entryLine("SMALL.TXT", "999");
const std::string kMore = std::string(33, ' ') + "more description";

TEST_F(ProcessAreaTest, BacksUpCountsAndRewritesUnderAHeader) {
  const std::string original = crlfLines({"Old banner", "", kBig, kMore, kHuge});
  file(kList) = original;
  state.totals.areaNumber = 2;
  process();
  EXPECT_EQ(state.totals.areaNumber, 3);
  EXPECT_EQ(state.counts.areaFiles, 2);
  EXPECT_EQ(state.counts.areaBytes, 12345 + 1234567);
  EXPECT_EQ(file(kBackup), original);
  EXPECT_EQ(file(kList),
            header("MY BBS", 3, "Utilities", 2, 1246912) + crlfLines({kBig, kMore, kHuge}));
  EXPECT_EQ(host.openFiles, 0);
}

TEST_F(ProcessAreaTest, SecondRunReplacesTheHeaderAndKeepsTheEntries) {
  file(kList) = crlfLines({"banner", kBig, kMore});
  process();
  const std::string once = file(kList);
  process(kUtilities, "OTHER TITLE");
  EXPECT_EQ(file(kBackup), once);
  EXPECT_EQ(file(kList),
            header("OTHER TITLE", 2, "Utilities", 1, 12345) + crlfLines({kBig, kMore}));
}

TEST_F(ProcessAreaTest, FirstLineAnEntryDropsNothing) {
  file(kList) = crlfLines({kBig, kMore});
  process();
  EXPECT_EQ(file(kList), header("MY BBS", 1, "Utilities", 1, 12345) + crlfLines({kBig, kMore}));
}

TEST_F(ProcessAreaTest, SmallFilesBeforeTheFirstLargeOneAreKeptAndCounted) {
  file(kList) = crlfLines({"banner", kSmall, kBig});
  process();
  EXPECT_EQ(state.counts.areaFiles, 2);
  EXPECT_EQ(state.counts.areaBytes, 999 + 12345);
  EXPECT_EQ(file(kList), header("MY BBS", 1, "Utilities", 2, 13344) + crlfLines({kSmall, kBig}));
}

TEST_F(ProcessAreaTest, ListsWithoutEntriesStayAsTheyAre) {
  for (std::string original : {std::string(), crlfLines({"Only a banner", "", "  and more"})}) {
    file(kList) = original;
    file(kBackup) = "stale";
    process();
    EXPECT_EQ(file(kList), original);
    EXPECT_EQ(file(kBackup), original);
    EXPECT_EQ(state.counts.areaFiles, 0);
    EXPECT_EQ(console.screen().rowText(1), std::string(80, ' ')) << "no progress line";
  }
}

TEST_F(ProcessAreaTest, CtrlZEndsTheListAndIsNotReproduced) {
  file(kList) = crlfLines({kBig}) + "\x1A" + "junk after";
  process();
  EXPECT_EQ(file(kBackup), crlfLines({kBig}));
  EXPECT_EQ(file(kList), header("MY BBS", 1, "Utilities", 1, 12345) + crlfLines({kBig}));
}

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
    RunState run;
    run.totals.areaNumber = 6;
    fresh.env["SFPATH"] = c.sfPath;
    fresh.files[c.list] = crlfLines({kBig});
    processArea(fresh, screen, run, {"Display", "C:\\IGNORED\\", 1}, "");
    EXPECT_EQ(fresh.files[c.backup], crlfLines({kBig})) << c.sfPath;
    EXPECT_EQ(fresh.files[c.list], header("", 7, "Display", 1, 12345) + crlfLines({kBig}));
    EXPECT_EQ(screen.screen().rowText(2).substr(44, c.list.size()), c.list);
  }
}

TEST_F(ProcessAreaTest, AreaPathIsUsedExactlyAsStored) {
  file("C:\\FILES\\UTILsffiles.bbs") = crlfLines({kBig});
  process({"Utilities", "C:\\FILES\\UTIL", 0});
  EXPECT_EQ(file("C:\\FILES\\UTILsffiles.bak"), crlfLines({kBig}));
}

TEST_F(ProcessAreaTest, MissingListFailsWithListMissingArmed) {
  state.counts = {5, 500};
  EXPECT_THROW(process(), Failure);
  EXPECT_EQ(state.route, ErrorRoute::kListMissing);
  EXPECT_EQ(state.totals.areaNumber, 1);
  EXPECT_EQ(state.counts.areaFiles, 0);
  EXPECT_EQ(state.counts.areaBytes, 0);
  EXPECT_FALSE(host.files.count(std::string(kBackup)));
}

TEST_F(ProcessAreaTest, BackupThatCannotBeCreatedLeavesTheListUntouched) {
  const std::string original = crlfLines({kBig});
  file(kList) = original;
  host.unopenable.insert(std::string(kBackup));
  EXPECT_THROW(process(), Failure);
  EXPECT_EQ(state.route, ErrorRoute::kCritical);
  EXPECT_EQ(file(kList), original);
  EXPECT_EQ(host.openFiles, 0);
}

TEST_F(ProcessAreaTest, TitleThatCannotBePlacedRestoresTheList) {
  const std::string original = crlfLines({"banner", kBig});
  file(kList) = original;
  EXPECT_THROW(process(kUtilities, std::string(77, 'T')), Failure);
  EXPECT_EQ(file(kList), original);
  EXPECT_EQ(file(kBackup), original);
  EXPECT_EQ(host.openFiles, 0);
}

// Whatever operation fails, the list holds its original or its rewritten
// bytes, and whenever it is not the original the backup is.
TEST_F(ProcessAreaTest, AFailureAtAnyOperationLosesNoList) {
  const std::string original = crlfLines({"banner", kBig, kMore, kHuge});
  FakeHost clean;
  clean.files[std::string(kList)] = original;
  Console cleanConsole(clean);
  RunState cleanState;
  processArea(clean, cleanConsole, cleanState, kUtilities, "T");
  const std::string rewritten = clean.files[std::string(kList)];
  for (long k = 1; k <= clean.operations; ++k) {
    FakeHost faulty;
    faulty.files[std::string(kList)] = original;
    faulty.failAtOperation = k;
    Console faultyConsole(faulty);
    RunState faultyState;
    try {
      processArea(faulty, faultyConsole, faultyState, kUtilities, "T");
    } catch (const Failure&) {
    }
    const std::string& list = faulty.files[std::string(kList)];
    EXPECT_TRUE(list == original || list == rewritten) << "operation " << k;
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
  std::mt19937 random(11);
  const std::string odd[] = {"\n", "\r", std::string(1, '\0'), "\n\r", "x\n", "\r\r\n"};
  for (int round = 0; round < 6; ++round) {
    std::string original;
    for (int i = 0; original.size() < 200'000; ++i) {
      if (i == 0 && round % 2 == 0) original += "banner\r\n";
      original += random() % 3 == 0 ? kMore : entryLine("F" + std::to_string(i) + ".ZIP", "1,234");
      original += random() % 500 == 0 ? odd[random() % std::size(odd)] : "\r\n";
    }
    if (round == 5)
      original +=
          "\x1A"
          "after the end";
    FakeHost fresh;
    fresh.files[std::string(kList)] = original;
    Console screen(fresh);
    RunState run;
    processArea(fresh, screen, run, kUtilities, "T");

    FakeHost reader;
    reader.files["LIST"] = original;
    TextInput input(reader, "LIST");
    std::string normalised;
    std::string kept;
    AreaCounts counts;
    while (!input.atEnd()) {
      const std::string line(input.readLine());
      normalised += line + "\r\n";
      if (isFileEntry(line)) {
        counts.areaFiles += 1;
        counts.areaBytes = static_cast<float>(counts.areaBytes + sizeValue(line));
      }
      if (counts.areaFiles > 0) kept += line + "\r\n";
    }
    EXPECT_EQ(fresh.files[std::string(kBackup)], normalised) << round;
    EXPECT_EQ(fresh.files[std::string(kList)],
              header("T", 1, "Utilities", counts.areaFiles, counts.areaBytes) + kept)
        << round;
    EXPECT_EQ(run.counts.areaFiles, counts.areaFiles) << round;
  }
}

TEST_F(ProcessAreaTest, InterruptionStopsAtALineAndRestoresTheList) {
  const std::string original = crlfLines({"banner", kBig, kMore, kHuge});
  for (long at = 1; at < 40; ++at) {
    FakeHost interrupted;
    interrupted.files[std::string(kList)] = original;
    interrupted.signalAtOperation = at;
    Console screen(interrupted);
    RunState run;
    try {
      processArea(interrupted, screen, run, kUtilities, "T");
    } catch (const Failure& failure) {
      EXPECT_EQ(failure.kind(), FailureKind::kInterrupted) << at;
      EXPECT_EQ(interrupted.files[std::string(kList)], original) << at;
    }
  }
}

}  // namespace
}  // namespace kelvato
