// Boards a careless or hostile hand could leave: cut area files, length
// bytes that overrun their room, control bytes in names, huge lines, binary
// garbage for a list, titles and names too long to place. Whole runs on the fake host.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "console/console.h"
#include "rewrite/process_area.h"
#include "run/run.h"
#include "screens/error_screens.h"
#include "test_support/board_text.h"
#include "test_support/fake_host.h"

namespace kelvato {
namespace {

using support::areaRecord;
using support::crlfLines;
using support::entryLine;
using support::FakeHost;

constexpr const char* kAreaFile = "SFFAREA.DAT";
constexpr std::size_t kHeaderBytes = 7 * (77 + 2);  // when both counts fit their fields
constexpr std::string_view kHeaderStart = " \xD6\xC4";

const std::string kList = crlfLines({"banner", entryLine("A.ZIP", "12,345"), "  about A"});

std::string listPath(int area) { return "C:\\A" + std::to_string(area) + "\\sffiles.bbs"; }
std::string backupPath(int area) { return "C:\\A" + std::to_string(area) + "\\sffiles.bak"; }

std::string areaCountLine(int areas) {
  return "Total file areas      :   " + std::to_string(areas) + " \n";
}

bool contains(std::string_view text, std::string_view part) {
  return text.find(part) != std::string_view::npos;
}

// Three areas, each with a list; the area file is then cut at every length:
// a record counts once its display flag byte (offset 167) is in the file.
TEST(HostileBoardTest, AreaFileCutAtEveryLength) {
  std::string areaFile;
  for (int area = 0; area < 3; ++area) {
    areaFile += areaRecord("Area" + std::to_string(area), "C:\\A" + std::to_string(area) + "\\");
  }
  for (std::size_t length = 0; length <= 600; ++length) {
    FakeHost host;
    host.files[kAreaFile] = areaFile.substr(0, length);
    for (int area = 0; area < 3; ++area) host.files[listPath(area)] = kList;
    const int processed = length < 168 ? 0 : static_cast<int>((length - 168) / 256 + 1);
    EXPECT_EQ(runProgram(host, "kelvato2"), 0) << length;
    EXPECT_TRUE(contains(host.fakeTerminal().output, areaCountLine(processed)))
        << length << host.fakeTerminal().output;
    for (int area = 0; area < 3; ++area) {
      const std::string& list = host.files[listPath(area)];
      if (area < processed) {
        EXPECT_EQ(list.substr(0, kHeaderStart.size()), kHeaderStart) << length << " " << area;
        EXPECT_EQ(host.files[backupPath(area)], kList) << length;
      } else {
        EXPECT_EQ(list, kList) << length << " " << area;
        EXPECT_FALSE(host.files.count(backupPath(area))) << length << " " << area;
      }
    }
    EXPECT_EQ(host.openFiles, 0) << length;
  }
}

// A name length of 255 runs over the path, the flag and the next record;
// "File Area # 1 - " and 255 bytes cannot be centred, so the run stops on
// the critical screen with the list put back whole.
TEST(HostileBoardTest, NameLengthByteOf255) {
  FakeHost host;
  std::string record = areaRecord("Long", "C:\\A0\\");
  record[2] = '\xFF';
  host.files[kAreaFile] = record + areaRecord("Next", "C:\\A1\\");
  host.files[listPath(0)] = kList;
  EXPECT_EQ(runProgram(host, "kelvato2"), 3);
  EXPECT_TRUE(contains(host.fakeTerminal().output, "A critical ERROR has occured."));
  EXPECT_EQ(host.files[listPath(0)], kList);
  EXPECT_EQ(host.files[backupPath(0)], kList);
  EXPECT_EQ(host.openFiles, 0);
}

// A path length of 255 takes in the record's zero padding: no such list,
// so the area is skipped, and nothing is created under the odd name.
TEST(HostileBoardTest, PathLengthByteOf255) {
  FakeHost host;
  std::string record = areaRecord("Odd", "C:\\A0\\");
  record[43] = '\xFF';
  host.files[kAreaFile] = record;
  host.files[listPath(0)] = kList;
  EXPECT_EQ(runProgram(host, "kelvato2"), 0);
  EXPECT_TRUE(contains(host.fakeTerminal().output, "SFFILES.BBS NOT FOUND For Area Odd"));
  EXPECT_EQ(host.files.size(), 2u) << "no backup anywhere";
  EXPECT_EQ(host.files[listPath(0)], kList);
}

// Control bytes in a name are cells like any other: one cell each, no
// cursor movement, so the counts still stand in their columns.
TEST(HostileBoardTest, ControlBytesInANameStayInTheirCells) {
  const std::string name("\x1B[2J\a\r\n\b\t\x1B]0;x\x07\x7F", 15);
  FakeHost host;
  host.files[listPath(0)] = kList;
  Console console(host);
  AreaReport report;
  processArea(host, console, {name, "C:\\A0\\", 0}, 1, "", report);
  const Screen& screen = console.screen();
  ASSERT_EQ(screen.row, 2) << "one row of progress, whatever the name holds";
  EXPECT_EQ(screen.rowText(1).substr(12, name.size()), name);
  EXPECT_EQ(screen.rowText(1).substr(44, 6), "Files:");
  EXPECT_EQ(screen.rowText(1).substr(57, 6), "Bytes:");

  AreaListMissingScreen(console, name);  // an empty row 2, then its text
  EXPECT_EQ(screen.rowText(3).substr(0, 31 + name.size() + 20),
            "SFFILES.BBS NOT FOUND For Area " + name + "File may be missing,");
}

// One line of a megabyte, an entry by its column 18: read whole, kept whole.
TEST(HostileBoardTest, AMegabyteLine) {
  std::string line = entryLine("HUGE.ZIP", "12,345") + " ";
  line.resize(1 << 20, 'x');
  FakeHost host;
  host.files[kAreaFile] = areaRecord("Huge", "C:\\A0\\");
  host.files[listPath(0)] = line + "\r\n";
  EXPECT_EQ(runProgram(host, "kelvato2"), 0);
  EXPECT_EQ(host.files[backupPath(0)], line + "\r\n");
  const std::string& list = host.files[listPath(0)];
  ASSERT_EQ(list.size(), kHeaderBytes + line.size() + 2);
  EXPECT_EQ(list.compare(kHeaderBytes, std::string::npos, line + "\r\n"), 0);
}

bool isEntry(const std::string& line) { return line.size() >= 18 && line[17] == ','; }

// Random bytes, rich in the bytes the line rules treat apart, with a comma in
// column 18 now and then: the backup is the list as its rules read it, and
// the list, when it has an entry, ends with everything from the first one.
TEST(HostileBoardTest, BinaryGarbageLists) {
  const char special[] = {'\r', '\n', '\0', '\x1A', ',', ' '};
  for (unsigned seed = 1; seed <= 40; ++seed) {
    std::mt19937 random(seed);
    std::string garbage(1 + random() % 6000, '\0');
    for (char& byte : garbage) {
      const unsigned pick = random() % 64;
      // Ctrl-Z rarely, so most lists run to their end.
      byte = pick < 5 ? special[pick] : static_cast<char>(random() % 256);
      if (byte == '\x1A' && random() % 8 != 0) byte = 'z';
    }
    FakeHost host;
    host.files[kAreaFile] = areaRecord("Junk", "C:\\A0\\");
    host.files[listPath(0)] = garbage;
    EXPECT_EQ(runProgram(host, "kelvato2"), 0) << seed;
    const std::vector<std::string> lines = support::referenceLines(garbage);
    EXPECT_EQ(host.files[backupPath(0)], crlfLines(lines)) << seed;
    std::size_t first = 0;
    while (first < lines.size() && !isEntry(lines[first])) ++first;
    const std::string& list = host.files[listPath(0)];
    if (first == lines.size()) {
      EXPECT_EQ(list, garbage) << seed << ": no entry, no rewrite";
    } else {
      const std::string kept = crlfLines({lines.begin() + static_cast<long>(first), lines.end()});
      ASSERT_GE(list.size(), kHeaderBytes + kept.size()) << seed;
      EXPECT_EQ(list.substr(0, kHeaderStart.size()), kHeaderStart) << seed;
      EXPECT_EQ(list.compare(list.size() - kept.size(), kept.size(), kept), 0) << seed;
    }
    EXPECT_EQ(host.openFiles, 0) << seed;
  }
}

std::string patternTitle(std::size_t length) {
  std::string title(length, ' ');
  for (std::size_t i = 0; i < length; ++i) title[i] = static_cast<char>('A' + i % 26);
  return title;
}

// 72 bytes are the most the header centres inside its frame (columns 3 to
// 74); from 73 on a title is refused before anything is read or written.
TEST(HostileBoardTest, TitlesAtTheEdgeOfTheFrame) {
  struct Case {
    std::size_t length;
    int status;
    std::string line2;  // "" when nothing is written
  } cases[] = {
      {72, 0, " \xBA" + patternTitle(72) + "  \xBA"},
      {73, 64, ""},
      {76, 64, ""},
      {80, 64, ""},
  };
  for (const Case& c : cases) {
    FakeHost host;
    host.files[kAreaFile] = areaRecord("Titled", "C:\\A0\\");
    host.files[listPath(0)] = kList;
    host.commandLine = patternTitle(c.length);
    EXPECT_EQ(runProgram(host, "kelvato2"), c.status) << c.length;
    const std::string& list = host.files[listPath(0)];
    if (c.line2.empty()) {
      EXPECT_EQ(list, kList) << c.length;
      EXPECT_FALSE(host.files.count(backupPath(0))) << c.length;
    } else {
      EXPECT_EQ(list.substr(79, 79), c.line2 + "\r\n") << c.length;
    }
  }
}

// An area line ("File Area # 1 - " and the name) of 232 bytes starts at
// column 77; one of 233 cannot be placed, and the run stops there with the
// list whole. Names that long run over their record's path.
TEST(HostileBoardTest, AreaNamesAtTheEdgesOfPlacing) {
  const std::string frameStart = " \xBA";
  struct Case {
    int nameLength;
    int status;
    std::string line3;  // "" when the list stays as it was
  } cases[] = {
      {216, 0, frameStart + std::string(74, ' ') + "F"},
      {217, 3, ""},
  };
  for (const Case& c : cases) {
    FakeHost host;
    std::string record = areaRecord("Long", "C:\\A0\\");
    record[2] = static_cast<char>(c.nameLength);
    host.files[kAreaFile] = record;
    host.files[listPath(0)] = kList;
    host.commandLine = "Title";
    EXPECT_EQ(runProgram(host, "kelvato2"), c.status) << c.nameLength;
    const std::string& list = host.files[listPath(0)];
    if (c.line3.empty()) {
      EXPECT_EQ(list, kList) << c.nameLength << ": put back whole";
      EXPECT_EQ(host.files[backupPath(0)], kList) << c.nameLength;
    } else {
      EXPECT_EQ(list.substr(2 * 79, 79), c.line3 + "\r\n") << c.nameLength;
    }
  }
}

}  // namespace
}  // namespace kelvato
