// The board as DOSBox itself shows it: Debian's dosbox, run headless over
// real boards with a batch of its internal commands as the board, its
// output redirected to a file inside the emulator. What it lists and reads
// is what the programs must find.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/common/dos_path.h"
#include "platform/common/dosbox_names.h"
#include "program_run.h"
#include "scratch_board.h"
#include "test_support/board_text.h"
#include "test_support/started_program.h"

namespace kelvato::e2e {
namespace {

namespace fs = std::filesystem;

using support::areaRecord;
using support::crlfLines;
using support::entryLine;

const std::string kPath = std::string(KELVATO_RT_DIR) + ":/usr/bin:/bin";
constexpr const char* kDosbox = "/usr/bin/dosbox";

/// Runs DOSBox over `board` with the configurations `configurations` (host
/// paths), given as -conf options in that order, to its end.
void runDosboxWith(const ScratchBoard& board, const std::vector<std::string>& configurations) {
  fs::create_directories(board.root() / "home");
  ProgramRun how;
  how.program = kDosbox;
  for (const std::string& configuration : configurations) {
    how.arguments.push_back("-conf");
    how.arguments.push_back(configuration);
  }
  how.arguments.push_back("-noconsole");
  how.environment = {{"SDL_VIDEODRIVER", "dummy"},
                     {"SDL_AUDIODRIVER", "dummy"},
                     {"HOME", (board.root() / "home").string()},
                     {"PATH", "/usr/bin:/bin"}};
  how.directory = board.root().string();
  const ProgramResult result = runProgram(how);
  ASSERT_EQ(result.status, 0) << result.output << result.errors;
}

/// Runs DOSBox over `board`, its directory "c" mounted as C:, with
/// `commands` run on C: and then an exit.
void runDosbox(const ScratchBoard& board, const std::vector<std::string>& commands) {
  std::string autoexec = "mount c \"" + (board.root() / "c").string() + "\"\r\nc:\r\n";
  for (const std::string& command : commands) autoexec += command + "\r\n";
  board.write("dosbox.conf", "[sdl]\r\nfullscreen=false\r\n[autoexec]\r\n" + autoexec + "exit\r\n");
  runDosboxWith(board, {(board.root() / "dosbox.conf").string()});
}

/// The names of a DIR listing as DOS writes them, "NAME.EXT", without "."
/// and "..".
std::vector<std::string> namesListed(const std::string& listing) {
  std::vector<std::string> names;
  std::size_t start = 0;
  while (start < listing.size()) {
    std::size_t end = listing.find('\n', start);
    if (end == std::string::npos) end = listing.size();
    std::string line = listing.substr(start, end - start);
    start = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() < 12 || line[0] == ' ' || line.starts_with("Directory of")) continue;
    const auto trimmed = [](std::string text) {
      text.erase(text.find_last_not_of(' ') + 1);
      return text;
    };
    const std::string base = trimmed(line.substr(0, 8));
    const std::string extension = trimmed(line.substr(9, 3));
    if (base == "." || base == "..") continue;
    names.push_back(extension.empty() ? base : base + "." + extension);
  }
  std::sort(names.begin(), names.end());
  return names;
}

/// The entries of a host directory in the order the system lists them.
std::vector<std::string> listed(const fs::path& directory) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(directory)) {
    names.push_back(entry.path().filename().string());
  }
  return names;
}

// Long names, spaces, case twins, more than nine names sharing a prefix and
// a long directory name: DOSBox's DIR lists the names the program gives
// them, and its TYPE of each reads the file the program resolves it to.
TEST(BesideDosbox, ItsListingIsTheNamesTheProgramResolves) {
  ScratchBoard board;
  std::vector<std::string> files = {"uploads_2024", "My Files",    "cdrom_collection",
                                    "readme.html",  "sffiles.bbs", "SFFILES.BBS",
                                    "a b",          "ab",          "index.html.bak"};
  for (int n = 1; n <= 11; ++n) files.push_back("uploads_" + std::to_string(100 + n));
  for (const std::string& name : files) board.write("c/MIXED/" + name, name + "\r\n");
  fs::create_directories(board.root() / "c/MIXED/Long Directory Name");
  const fs::path mixed = board.root() / "c/MIXED";

  const std::vector<std::string> entries = listed(mixed);
  std::vector<std::string> names = dosboxNames(entries);
  std::vector<std::string> commands = {"cd \\MIXED", "dir > C:\\DIR.TXT"};
  PathLookups lookups{
      [&](char letter) { return letter == 'C' ? (board.root() / "c").string() : ""; }, listed,
      [](const std::string& path) { return fs::exists(fs::symlink_status(path)); }};
  std::string typed;  // what DOSBox should read
  for (const std::string& name : names) {
    const std::optional<std::string> host = translateDosPath("C:\\MIXED\\" + name, lookups);
    ASSERT_TRUE(host.has_value()) << name;
    if (fs::is_directory(*host)) continue;
    commands.push_back("type " + name + " >> C:\\TYPED.TXT");
    typed += board.read(fs::relative(*host, board.root()).string());
  }
  runDosbox(board, commands);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(namesListed(board.read("c/DIR.TXT")), names) << board.read("c/DIR.TXT");
  EXPECT_EQ(board.read("c/TYPED.TXT"), typed);
}

struct TwoConfigurations {
  const char* name;
  std::string first;   // the [autoexec] of the first -conf; "<one>" and "<two>" are directories
  std::string second;  // the [autoexec] of the second
  std::string drive;   // the directory both take for C:, "one" or "two"
};

void PrintTo(const TwoConfigurations& c, std::ostream* out) { *out << c.name; }

class BesideDosboxConfigurations : public ::testing::TestWithParam<TwoConfigurations> {};

// Two -conf files as DOSBox loads them: the drive its [autoexec] batch
// leaves as C: (where DOSBox's ECHO writes SEEN.TXT) is the one whose list
// the program rewrites when KELVATO_DOSBOX_CONF names the same two files.
TEST_P(BesideDosboxConfigurations, GiveDosboxAndTheProgramOneDrive) {
  ScratchBoard board;
  const std::string list = crlfLines({"banner", entryLine("A.ZIP", "1,000", "A file")});
  for (const char* drive : {"one", "two"}) {
    board.write(std::string(drive) + "/SF/SFFAREA.DAT", areaRecord("Files", "C:\\FILES\\"));
    board.write(std::string(drive) + "/FILES/SFFILES.BBS", list);
    board.write(std::string(drive) + "/GO.BAT", "echo seen > C:\\SEEN.TXT\r\nexit\r\n");
  }
  const auto configuration = [&](const std::string& name, std::string autoexec) {
    for (const char* drive : {"one", "two"}) {
      const std::string marker = std::string("<") + drive + ">";
      for (std::size_t at; (at = autoexec.find(marker)) != std::string::npos;) {
        autoexec.replace(at, marker.size(), (board.root() / drive).string());
      }
    }
    board.write(name, "[sdl]\r\nfullscreen=false\r\n[autoexec]\r\n" + autoexec);
    return (board.root() / name).string();
  };
  const std::string first = configuration("first.conf", GetParam().first);
  const std::string second = configuration("second.conf", GetParam().second);

  runDosboxWith(board, {first, second});
  ProgramRun how;
  how.program = KELVATO2_PATH;
  how.environment = {
      {"SFPATH", "C:\\SF"}, {"KELVATO_DOSBOX_CONF", first + ":" + second}, {"PATH", kPath}};
  how.directory = board.root().string();
  const ProgramResult result = runProgram(how);
  EXPECT_EQ(result.status, 0) << result.output << result.errors;

  const std::string other = GetParam().drive == "one" ? "two" : "one";
  EXPECT_TRUE(fs::exists(board.root() / GetParam().drive / "SEEN.TXT")) << "DOSBox's C:";
  EXPECT_FALSE(fs::exists(board.root() / other / "SEEN.TXT"));
  EXPECT_TRUE(board.read(GetParam().drive + "/FILES/SFFILES.BBS").starts_with(" \xD6"))
      << "the program's C:";
  EXPECT_EQ(board.read(other + "/FILES/SFFILES.BBS"), list);
}

INSTANTIATE_TEST_SUITE_P(
    Batches, BesideDosboxConfigurations,
    ::testing::Values(
        TwoConfigurations{"TheFirstMountStays", "mount c <one>\r\n",
                          "mount c <two>\r\nc:\r\necho seen > C:\\SEEN.TXT\r\nexit\r\n", "one"},
        TwoConfigurations{
            "AnUnmountInTheSecondFreesIt", "mount c <one>\r\n",
            "mount -u c\r\nmount c <two>\r\nc:\r\necho seen > C:\\SEEN.TXT\r\nexit\r\n", "two"},
        TwoConfigurations{"ABatchFileWithoutCallEndsTheFirst", "mount c <one>\r\nc:\\GO.BAT\r\n",
                          "mount -u c\r\nmount c <two>\r\nc:\\GO.BAT\r\n", "one"}),
    [](const auto& param) { return std::string(param.param.name); });

class BesideDosboxRun : public ::testing::TestWithParam<std::string> {
 protected:
  ProgramResult run() {
    ProgramRun how;
    how.program = GetParam();
    how.arguments = {"my", "bbs"};
    how.environment = {
        {"SFPATH", "C:\\SF"}, {"KELVATO_DRIVE_C", (board.root() / "c").string()}, {"PATH", kPath}};
    how.directory = board.root().string();
    return runProgram(how);
  }
  bool rewritten(const std::string& relative) const {
    return board.read(relative).starts_with(" \xD6");
  }

  ScratchBoard board;
};

std::string programName(const std::string& program) {
  return fs::path(program).filename().string();
}

// A board set up from inside DOSBox holds the names DOSBox shows: the run
// finds the lists under long host names and, of case twins, the one
// DOSBox's TYPE reads; DOSBox then reads each rewritten list byte for byte.
TEST_P(BesideDosboxRun, TheListsDosboxNamesAreTheOnesRewritten) {
  const std::vector<std::pair<std::string, std::string>> areas = {
      {"C:\\FILES\\UPLOAD~1\\", "uploads"},
      {"C:\\FILES\\MYFILE~1\\", "My Files"},
      {"C:\\FILES\\CDROM_~1\\", "cdrom_collection"},
      {"C:\\FILES\\TWINS\\", "twins"}};
  std::string records;
  for (const auto& [path, name] : areas) records += areaRecord(name, path);
  board.write("c/SF/SFFAREA.DAT", records);
  // Two long names of one prefix, so which is UPLOAD~1 rests on the order.
  for (const char* directory :
       {"uploads_2024", "uploads_2025", "My Files", "cdrom_collection", "TWINS"}) {
    board.write(
        std::string("c/FILES/") + directory + "/SFFILES.BBS",
        crlfLines({std::string("banner of ") + directory, entryLine("A.ZIP", "1,000", "A file")}));
  }
  board.write("c/FILES/TWINS/sffiles.bbs", crlfLines({"the twin", entryLine("B.ZIP", "2,000")}));
  const ProgramResult result = run();
  EXPECT_EQ(result.status, 0) << result.output << result.errors;

  std::vector<std::string> commands;
  for (std::size_t i = 0; i < areas.size(); ++i) {
    commands.push_back("type " + areas[i].first + "SFFILES.BBS > C:\\READ" + std::to_string(i) +
                       ".TXT");
  }
  runDosbox(board, commands);
  // The list DOSBox reads in each area is the rewritten one.
  std::map<std::string, std::string> rewrittenLists;
  for (const auto& entry : fs::recursive_directory_iterator(board.root() / "c/FILES")) {
    const std::string relative = fs::relative(entry.path(), board.root()).string();
    if (entry.is_regular_file() && rewritten(relative)) rewrittenLists[relative] = "";
  }
  EXPECT_EQ(rewrittenLists.size(), 4u);
  std::string upload;  // the host directory of UPLOAD~1
  for (std::size_t i = 0; i < areas.size(); ++i) {
    const std::string read = board.read("c/READ" + std::to_string(i) + ".TXT");
    EXPECT_TRUE(read.starts_with(" \xD6")) << areas[i].first << ": " << read;
    const auto same =
        std::find_if(rewrittenLists.begin(), rewrittenLists.end(),
                     [&](const auto& list) { return board.read(list.first) == read; });
    EXPECT_NE(same, rewrittenLists.end()) << areas[i].first << " read a list not rewritten";
    if (i == 0 && same != rewrittenLists.end()) {
      upload = fs::path(same->first).parent_path().filename().string();
    }
  }
  EXPECT_TRUE(rewritten("c/FILES/TWINS/SFFILES.BBS"));
  EXPECT_FALSE(rewritten("c/FILES/TWINS/sffiles.bbs"));
  EXPECT_EQ(result.errors, programName(GetParam()) + ": area 1: C:\\FILES\\UPLOAD~1: taken as " +
                               upload + ", as DOSBox numbers this directory today\n");
}

/// The lines of `text`, each without its CR LF; a last line without one is
/// kept with what it has, so a broken ending shows.
std::vector<std::string> crlfSplit(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find("\r\n", start);
    if (end == std::string::npos) {
      lines.push_back(text.substr(start));
      break;
    }
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

// The board takes uploads while the nightly run works: DOSBox appends one
// entry after another to the list (ECHO ... >> SFFILES.BBS, a batch of
// them) while the program runs over the board again and again. Every
// upload and every entry is kept, each line whole, under one header.
TEST_P(BesideDosboxRun, UploadsAppendedWhileItRunsAreAllKept) {
  constexpr int kUploads = 300;
  board.write("c/SF/SFFAREA.DAT", areaRecord("Uploads", "C:\\FILES\\"));
  const std::string first = entryLine("FIRST.ZIP", "1,000", "There before");
  board.write("c/FILES/SFFILES.BBS", crlfLines({"banner", first}));
  std::vector<std::string> uploads;
  std::string batch;
  for (int n = 1; n <= kUploads; ++n) {
    uploads.push_back(entryLine("UP" + std::to_string(10000 + n).substr(1) + ".ZIP", "2,345",
                                "Upload " + std::to_string(n)));
    batch += "echo " + uploads.back() + ">> C:\\FILES\\SFFILES.BBS\r\ntype C:\\PAUSE.TXT > NUL\r\n";
  }
  // Each upload a moment after the last (a TYPE of 64 KiB to NUL between
  // them), so that runs fall between them.
  board.write("c/PAUSE.TXT", std::string(64 * 1024, 'x'));
  board.write("c/UPLOAD.BAT", batch + "echo done> C:\\DONE.TXT\r\n");
  board.write("dosbox.conf", "[autoexec]\r\nmount c \"" + (board.root() / "c").string() +
                                 "\"\r\nc:\r\ncall UPLOAD.BAT\r\nexit\r\n");
  fs::create_directories(board.root() / "home");
  StartOptions dosbox;
  dosbox.arguments = {"-conf", (board.root() / "dosbox.conf").string(), "-noconsole"};
  dosbox.environment = {{"SDL_VIDEODRIVER", "dummy"},
                        {"SDL_AUDIODRIVER", "dummy"},
                        {"HOME", (board.root() / "home").string()},
                        {"PATH", "/usr/bin:/bin"}};
  dosbox.directory = board.root().string();
  StartedProgram uploading(kDosbox, dosbox);
  int runs = 0;
  int during = 0;  // runs that ended with some uploads in, not all
  while (uploading.running()) {
    const ProgramResult result = run();
    ASSERT_EQ(result.status, 0) << result.output << result.errors;
    ++runs;
    // How many ran while the list was growing, for the record.
    const std::size_t lines = crlfSplit(board.read("c/FILES/SFFILES.BBS")).size();
    if (lines > 7 + 1 && lines < 7 + 1 + kUploads) ++during;
  }
  ASSERT_EQ(uploading.wait(), 0);
  ASSERT_EQ(board.read("c/DONE.TXT"), "done\r\n") << "DOSBox ran the whole batch";
  const ProgramResult last = run();
  ASSERT_EQ(last.status, 0) << last.errors;

  const std::vector<std::string> lines = crlfSplit(board.read("c/FILES/SFFILES.BBS"));
  ASSERT_GE(lines.size(), 7u);
  EXPECT_TRUE(lines[0].starts_with(" \xD6")) << "one header, at the head";
  const std::vector<std::string> entries(lines.begin() + 7, lines.end());
  std::vector<std::string> expected = {first};
  expected.insert(expected.end(), uploads.begin(), uploads.end());
  EXPECT_EQ(entries, expected) << runs << " runs, " << during << " of them while DOSBox appended";
}

// A board DOSBox set up itself, with its own MKDIR and COPY (so in the
// names and capitals DOSBox gives them): the run finds and rewrites the
// lists DOSBox made, and DOSBox's TYPE then reads each one byte for byte.
TEST_P(BesideDosboxRun, ABoardMadeByDosboxIsRewrittenWhereDosboxReadsIt) {
  const std::string list = crlfLines({"banner", entryLine("A.ZIP", "1,000", "A file")});
  board.write("c/SOURCE/LIST.TXT", list);
  board.write("c/SOURCE/AREAS.DAT", areaRecord("Uploads", "C:\\FILES\\UPLOADS\\") +
                                        areaRecord("Games", "c:\\files\\games\\") +
                                        areaRecord("New", "", 1));
  runDosbox(board, {"mkdir \\SF", "mkdir \\SF\\DISPLAY", "mkdir \\FILES", "mkdir \\FILES\\UPLOADS",
                    "md files\\games", "copy \\SOURCE\\AREAS.DAT \\SF\\SFFAREA.DAT",
                    "copy \\SOURCE\\LIST.TXT \\FILES\\UPLOADS\\SFFILES.BBS",
                    "copy \\SOURCE\\LIST.TXT \\FILES\\GAMES\\sffiles.bbs",
                    "copy \\SOURCE\\LIST.TXT \\SF\\DISPLAY\\SFFILES.3"});
  ASSERT_TRUE(fs::exists(board.root() / "c/FILES/GAMES/SFFILES.BBS")) << "made in capitals";
  const ProgramResult result = run();
  EXPECT_EQ(result.status, 0) << result.output << result.errors;
  EXPECT_EQ(result.errors, "");
  const std::vector<std::string> lists = {"FILES\\UPLOADS\\SFFILES.BBS",
                                          "FILES\\GAMES\\SFFILES.BBS", "SF\\DISPLAY\\SFFILES.3"};
  std::vector<std::string> commands;
  for (std::size_t i = 0; i < lists.size(); ++i) {
    commands.push_back("type \\" + lists[i] + " > C:\\READ" + std::to_string(i) + ".TXT");
  }
  runDosbox(board, commands);
  for (std::size_t i = 0; i < lists.size(); ++i) {
    std::string host = lists[i];
    std::replace(host.begin(), host.end(), '\\', '/');
    const std::string rewrittenList = board.read("c/" + host);
    EXPECT_TRUE(rewrittenList.starts_with(" \xD6")) << lists[i];
    EXPECT_EQ(board.read("c/READ" + std::to_string(i) + ".TXT"), rewrittenList) << lists[i];
  }
  EXPECT_EQ(listed(board.root() / "c/FILES/GAMES").size(), 2u) << "the list and its backup";
}

INSTANTIATE_TEST_SUITE_P(Programs, BesideDosboxRun, ::testing::Values(KELVATO2_PATH, KELVATO1_PATH),
                         [](const auto& param) { return programName(param.param); });

}  // namespace
}  // namespace kelvato::e2e
