#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "rewrite/process_area.h"
#include "test_support/board_text.h"
#include "test_support/fake_host.h"

// A board processed again: a list or backup whose bytes would not change is
// left alone, and every byte, count and notice is what writing it all again
// gives.
namespace kelvato {
namespace {

using support::crlfLines;
using support::entryLine;
using support::FakeHost;

constexpr std::string_view kList = "C:\\FILES\\UTIL\\sffiles.bbs";
constexpr std::string_view kBackup = "C:\\FILES\\UTIL\\sffiles.bak";
constexpr std::string_view kDisplayBackup = "C:\\SF\\DISPLAY\\SFFILES.BAK";
const AreaRecord kUtilities{"Utilities", "C:\\FILES\\UTIL\\", 0};

using Files = std::map<std::string, std::string>;

const std::string kBig = entryLine("BIG.ZIP", "12,345");
const std::string kSmall = entryLine("SMALL.TXT", "999");
const std::string kMore = std::string(33, ' ') + "more description";

/// A list of `entries` entries, each with a description line.
std::string longList(int entries) {
  std::string list = "banner\r\n";
  for (int i = 0; i < entries; ++i) {
    list += entryLine("F" + std::to_string(i) + ".ZIP", "1,000") + "\r\n" + kMore + "\r\n";
  }
  return list;
}

struct Area {
  AreaRecord record;
  std::string list;  // the list's path is the record's, or a display list
  std::string listPath;
};

struct SteadyCase {
  const char* name;
  std::vector<Area> areas;
  std::function<void(Files&)> edit = [](Files&) {};  // before the third run
  std::string secondTitle = "MY BBS";
  std::set<std::string> otherPermissions = {};     // before the second run
  std::set<std::string> writtenAlthoughSame = {};  // written as a run goes, not as it ends
};

/// One run over every area, numbered from 1; the paths it replaced.
std::set<std::string> runOver(FakeHost& host, const std::vector<Area>& areas,
                              std::string_view title, std::vector<std::string>& notices) {
  const std::size_t from = host.operationLog.size();
  Console console(host);
  float number = 0;
  for (const Area& area : areas) {
    AreaReport report;
    processArea(host, console, area.record, ++number, title, report);
    notices.insert(notices.end(), report.notices.begin(), report.notices.end());
    notices.push_back(std::to_string(report.counts.areaFiles) + " " +
                      std::to_string(report.counts.areaBytes));
  }
  std::set<std::string> replaced;
  for (std::size_t i = from; i < host.operationLog.size(); ++i) {
    if (host.operationLog[i] == "createReplacement") replaced.insert(host.operationPaths[i]);
  }
  return replaced;
}

void PrintTo(const SteadyCase& c, std::ostream* out) { *out << c.name; }

class SteadyState : public ::testing::TestWithParam<SteadyCase> {};

TEST_P(SteadyState, LeavesAloneWhatWouldNotChangeAndWritesTheSameBytes) {
  const SteadyCase& c = GetParam();
  FakeHost comparing;
  FakeHost rewriting;  // every file written anew, as a run always did
  for (FakeHost* host : {&comparing, &rewriting}) {
    host->env["SFPATH"] = "C:\\SF";
    for (const Area& area : c.areas) host->files[area.listPath] = area.list;
  }
  rewriting.leavesNothingAlone = true;

  // The first run puts the headers in, the second finds the board settled,
  // the third comes after the case's change.
  std::vector<std::string> comparingNotices, rewritingNotices;
  for (int run = 1; run <= 3; ++run) {
    if (run == 3) {
      c.edit(comparing.files);
      c.edit(rewriting.files);
      comparing.otherPermissions = c.otherPermissions;
    }
    const std::string title = run == 3 ? c.secondTitle : "MY BBS";
    const Files before = rewriting.files;
    const std::set<std::string> replaced = runOver(comparing, c.areas, title, comparingNotices);
    runOver(rewriting, c.areas, title, rewritingNotices);
    ASSERT_EQ(comparing.files, rewriting.files) << "run " << run;
    EXPECT_EQ(comparingNotices, rewritingNotices) << "run " << run;
    for (const auto& [path, bytes] : rewriting.files) {
      const bool changed = before.count(path) == 0 || before.at(path) != bytes;
      const bool written = changed || c.writtenAlthoughSame.count(path) ||
                           (run == 3 && c.otherPermissions.count(path));
      EXPECT_EQ(replaced.count(path) == 1, written) << path << " in run " << run;
    }
  }
  EXPECT_EQ(comparing.openFiles, 0);
}

Area utilities(std::string list) { return {kUtilities, std::move(list), std::string(kList)}; }

Area display(int number, std::string list) {
  return {{"Display " + std::to_string(number), "", 1},
          std::move(list),
          "C:\\SF\\DISPLAY\\SFFILES." + std::to_string(number)};
}

std::function<void(Files&)> onList(std::function<void(std::string&)> change) {
  return [change](Files& files) { change(files[std::string(kList)]); };
}

const std::string kPlain = crlfLines({"Old banner", "", kBig, kMore, kSmall});
using namespace std::string_literals;

INSTANTIATE_TEST_SUITE_P(
    Lists, SteadyState,
    ::testing::Values(
        SteadyCase{"Empty", {utilities("")}},
        SteadyCase{"NoEntries", {utilities(crlfLines({"banner", "just text"}))}},
        SteadyCase{"Plain", {utilities(kPlain)}},
        SteadyCase{"CtrlZ", {utilities(kPlain + "\x1A" + "after the end\r\n")}},
        SteadyCase{"Nuls", {utilities("banner\r\n" + kBig + "\0\r\n"s + kSmall + "\r\n")}},
        SteadyCase{"LastLineUnended", {utilities("banner\r\n" + kBig + "\r\n" + kSmall)}},
        SteadyCase{"CrAlone", {utilities("banner\r" + kBig + "\r" + kSmall + "\r")}},
        SteadyCase{"OneByteLonger", {utilities(kPlain)}, onList([](std::string& l) { l += "x"; })},
        SteadyCase{
            "OneByteShorter", {utilities(kPlain)}, onList([](std::string& l) { l.pop_back(); })},
        // The backup comes out the same; the list is longer than its new content.
        SteadyCase{
            "CtrlZAppended", {utilities(kPlain)}, onList([](std::string& l) { l += "\x1A"; })},
        SteadyCase{
            "LastByteChanged", {utilities(kPlain)}, onList([](std::string& l) { l.back() = 'x'; })},
        SteadyCase{
            "SameSizeChangeInTheLastBlock", {utilities(longList(4000))}, onList([](std::string& l) {
              const std::size_t at = l.rfind("more description") + 5;
              l[at] = 'X';
            })},
        SteadyCase{"FirstEntryChanged", {utilities(kPlain)}, onList([](std::string& l) {
                     l[l.find("BIG.ZIP")] = 'P';
                   })},
        SteadyCase{"HeaderEdited", {utilities(kPlain)}, onList([](std::string& l) { l[3] = '#'; })},
        SteadyCase{"NewTitle", {utilities(kPlain)}, [](Files&) {}, "ANOTHER BBS"},
        SteadyCase{"BackupWithOtherPermissions",
                   {utilities(kPlain)},
                   [](Files&) {},
                   "MY BBS",
                   {std::string(kBackup)}},
        SteadyCase{"TwoDisplayAreas",
                   {display(1, kPlain), display(2, crlfLines({"other", kSmall}))},
                   [](Files&) {},
                   "MY BBS",
                   {},
                   {std::string(kDisplayBackup)}},
        SteadyCase{"OneDisplayArea", {display(1, kPlain)}}),
    [](const ::testing::TestParamInfo<SteadyCase>& param) { return param.param.name; });

// The steady state reads each list once and its backup once, and writes
// nothing at all.
TEST(SteadyStateReads, EachListAndBackupOnceAndWritesNothing) {
  FakeHost host;
  host.files[std::string(kList)] = longList(4000);
  std::vector<std::string> notices;
  runOver(host, {utilities(longList(4000))}, "MY BBS", notices);
  runOver(host, {utilities(longList(4000))}, "MY BBS", notices);
  const std::size_t from = host.operationLog.size();
  const Files before = host.files;
  runOver(host, {utilities(longList(4000))}, "MY BBS", notices);
  EXPECT_EQ(host.files, before);
  std::map<std::string, int> opens;
  for (std::size_t i = from; i < host.operationLog.size(); ++i) {
    const std::string& what = host.operationLog[i];
    EXPECT_NE(what, "write") << host.operationPaths[i];
    EXPECT_NE(what, "createReplacement") << host.operationPaths[i];
    if (what == "openForReading") ++opens[host.operationPaths[i]];
  }
  EXPECT_EQ(opens,
            (std::map<std::string, int>{{std::string(kList), 1}, {std::string(kBackup), 1}}));
}

// Another program writes a settled list while it is processed: what it
// wrote stays. Seen while the list is counted, the operator is told, also
// when it wrote the very bytes the list had (a touch, a copy put back);
// once the count is done the run has nothing to write, and says nothing.
TEST(SteadyStateChange, AListChangedMeanwhileIsLeftAsItNowIs) {
  const struct {
    const char* when;
    bool sameBytes;
    bool told;
  } cases[] = {
      {"read", false, true},
      {"read", true, true},
      {"mayLeaveAlone", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.when) + (c.sameBytes ? ", the same bytes" : ", appended to"));
    FakeHost host;
    host.files[std::string(kList)] = kPlain;
    std::vector<std::string> notices;
    runOver(host, {utilities(kPlain)}, "MY BBS", notices);
    runOver(host, {utilities(kPlain)}, "MY BBS", notices);
    const std::string settled = host.files[std::string(kList)];
    const std::string written = c.sameBytes ? settled : settled + kSmall + "\r\n";
    bool done = false;
    host.onOperation = [&](long) {
      if (!done && host.operationLog.back() == c.when && host.operationPaths.back() == kList) {
        host.files[std::string(kList)] = written;
        host.touch(std::string(kList));
        done = true;
      }
    };
    Console console(host);
    AreaReport report;
    processArea(host, console, kUtilities, 1, "MY BBS", report);
    EXPECT_EQ(host.files[std::string(kList)], written);
    const std::vector<std::string> told = {std::string(kList) +
                                           ": changed while it was processed; left as it now is"};
    EXPECT_EQ(report.notices, c.told ? told : std::vector<std::string>{});
    EXPECT_FALSE(host.files.count(FakeHost::temporaryPathFor(kList)));
  }
}

}  // namespace
}  // namespace kelvato
