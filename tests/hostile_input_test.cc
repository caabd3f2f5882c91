// kelvato2 over boards the operating system makes awkward: a directory where
// a file should be, unreadable files, paths that climb, jump to the root or
// name no drive, names full of control bytes, a 100 MB list without a CR,
// and a disk that is really full. Each case pays the program's real pauses.
#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iostream>

#include "program_run.h"
#include "scratch_board.h"
#include "test_support/board_text.h"

namespace kelvato::e2e {
namespace {

namespace fs = std::filesystem;
using support::areaRecord;
using support::crlfLines;
using support::entryLine;

constexpr std::size_t kHeaderBytes = 7 * (77 + 2);
constexpr std::string_view kConfigScreen = "SFFAREA.DAT NOT FOUND!  Check setup";
constexpr std::string_view kCriticalScreen = "A critical ERROR has occured.";

const std::string kList = crlfLines({"banner", entryLine("A.ZIP", "12,345"), "  about A"});

std::string missingScreen(std::string_view name) {
  return "SFFILES.BBS NOT FOUND For Area " + std::string(name);
}

bool contains(std::string_view text, std::string_view part) {
  return text.find(part) != std::string_view::npos;
}

/// The first byte below 0x20 other than a line feed, as a number; -1 when none.
int firstControlByte(std::string_view text) {
  for (char byte : text) {
    if (static_cast<unsigned char>(byte) < 0x20 && byte != '\n') return byte;
  }
  return -1;
}

/// FNV-1a, 64 bits: enough to tell two large files apart without holding both.
class Fnv {
 public:
  Fnv& add(std::string_view bytes) {
    for (char byte : bytes) hash_ = (hash_ ^ static_cast<unsigned char>(byte)) * 0x100000001b3ULL;
    return *this;
  }
  /// Adds the file's bytes from `offset` on; gives how many there were.
  std::uint64_t addFile(const fs::path& path, std::uint64_t offset = 0) {
    std::ifstream in(path, std::ios::binary);
    in.seekg(static_cast<std::streamoff>(offset));
    std::string chunk(1 << 20, '\0');
    std::uint64_t total = 0;
    while (in.read(chunk.data(), static_cast<std::streamsize>(chunk.size())) || in.gcount() > 0) {
      add(std::string_view(chunk.data(), static_cast<std::size_t>(in.gcount())));
      total += static_cast<std::uint64_t>(in.gcount());
    }
    return total;
  }
  std::uint64_t value() const { return hash_; }

 private:
  std::uint64_t hash_ = 0xcbf29ce484222325ULL;
};

/// Drive C: is the board's C directory, so a path can try to climb out of it.
class HostileInputTest : public ::testing::Test {
 protected:
  ProgramResult run(std::string sfPath = "C:\\SF", std::vector<std::string> arguments = {},
                    bool asOrdinaryUser = false) {
    ProgramRun how;
    if (asOrdinaryUser) {
      // Modes bind an ordinary user, never root: the board becomes nobody's.
      giveBoardToNobody();
      how.userId = kNobody;
      how.groupId = kNobody;
    }
    how.program = KELVATO2_PATH;
    how.arguments = std::move(arguments);
    how.environment = {{"SFPATH", std::move(sfPath)},
                       {"KELVATO_DRIVE_C", drive().string()},
                       {"PATH", "/usr/bin:/bin"}};
    how.directory = board.root().string();
    ProgramResult result = runProgram(how);
    EXPECT_EQ(firstControlByte(result.output), -1) << "raw control bytes in: " << result.output;
    return result;
  }
  fs::path drive() const { return board.root() / "C"; }
  void giveBoardToNobody() const {
    for (const auto& entry : fs::recursive_directory_iterator(board.root())) {
      ::lchown(entry.path().c_str(), kNobody, kNobody);
    }
    ::chown(board.root().c_str(), kNobody, kNobody);
  }
  void areas(std::initializer_list<std::string> records) {
    std::string bytes;
    for (const auto& record : records) bytes += record;
    board.write("C/SF/SFFAREA.DAT", bytes);
  }
  static bool isRoot() { return geteuid() == 0; }
  static constexpr long kNobody = 65534;

  ScratchBoard board;
};

TEST_F(HostileInputTest, AreaFileThatIsADirectory) {
  fs::create_directories(drive() / "SF/SFFAREA.DAT");
  ProgramResult result = run();
  EXPECT_EQ(result.status, 2);
  EXPECT_TRUE(contains(result.output, kConfigScreen)) << result.output;
}

TEST_F(HostileInputTest, AreaFileThatCannotBeRead) {
  areas({areaRecord("Utilities", "C:\\UTIL\\")});
  board.write("C/UTIL/SFFILES.BBS", kList);
  fs::permissions(drive() / "SF/SFFAREA.DAT", fs::perms::none);
  ProgramResult result = run("C:\\SF", {}, isRoot());
  EXPECT_EQ(result.status, 2);
  EXPECT_TRUE(contains(result.output, kConfigScreen)) << result.output;
  EXPECT_EQ(board.read("C/UTIL/SFFILES.BBS"), kList);
}

TEST_F(HostileInputTest, SfpathNamingAFile) {
  areas({areaRecord("Utilities", "C:\\UTIL\\")});
  board.write("C/UTIL/SFFILES.BBS", kList);
  ProgramResult result = run("C:\\SF\\SFFAREA.DAT");
  EXPECT_EQ(result.status, 2);
  EXPECT_TRUE(contains(result.output, kConfigScreen)) << result.output;
  EXPECT_EQ(board.read("C/UTIL/SFFILES.BBS"), kList);
}

// Doubled separators count once, for SFFAREA.DAT and the display list alike.
TEST_F(HostileInputTest, SfpathEndingInSeveralSeparators) {
  areas({areaRecord("Shown", "C:\\IGNORED\\", 1)});
  board.write("C/SF/DISPLAY/SFFILES.1", kList);
  ProgramResult result = run("C:\\SF\\/\\\\");
  EXPECT_EQ(result.status, 0) << result.output;
  EXPECT_EQ(board.read("C/SF/DISPLAY/SFFILES.BAK"), kList);
  EXPECT_EQ(board.read("C/SF/DISPLAY/SFFILES.1").size(),
            kHeaderBytes + kList.size() - std::string("banner\r\n").size());
}

TEST_F(HostileInputTest, PathsThatClimbOrStartAtTheRoot) {
  std::string absolute = (drive() / "ABS").string();
  std::replace(absolute.begin(), absolute.end(), '/', '\\');
  areas({areaRecord("Dots", "C:\\FILES\\.\\..\\UTIL\\"), areaRecord("Absolute", absolute + "\\")});
  board.write("C/UTIL/SFFILES.BBS", kList);
  board.write("C/ABS/SFFILES.BBS", kList);
  fs::create_directories(drive() / "FILES");
  ProgramResult result = run();
  EXPECT_EQ(result.status, 0) << result.output;
  // On a drive the backup is named as DOSBox would create it; a host path
  // keeps the name as formed.
  for (const char* backup : {"C/UTIL/SFFILES.BAK", "C/ABS/sffiles.bak"}) {
    EXPECT_EQ(board.read(backup), kList) << backup;
  }
  for (const char* area : {"C/UTIL/", "C/ABS/"}) {
    EXPECT_NE(board.read(std::string(area) + "SFFILES.BBS"), kList) << area << " rewritten";
  }
}

// None of these names a list: a drive with no directory, a list that is a
// directory, a path run over by a length byte of 255, and a climb above the
// drive's root, which stays at the root as it does on DOS. Each is skipped,
// and nothing is written anywhere.
TEST_F(HostileInputTest, PathsThatNameNoList) {
  std::string overrun = areaRecord("Overrun", "C:\\UTIL\\");
  overrun[43] = '\xFF';
  areas({areaRecord("Unmapped", "D:\\UTIL\\"), areaRecord("Directory", "C:\\DIR\\"), overrun,
         areaRecord("Escape", "C:\\..\\OUTSIDE\\")});
  fs::create_directories(drive() / "DIR/SFFILES.BBS");
  board.write("OUTSIDE/SFFILES.BBS", kList);
  board.write("C/UTIL/SFFILES.BBS", kList);
  ProgramResult result = run();
  EXPECT_EQ(result.status, 0) << result.output;
  for (const char* name : {"Unmapped", "Directory", "Overrun", "Escape"}) {
    EXPECT_TRUE(contains(result.output, missingScreen(name))) << name << "\n" << result.output;
  }
  EXPECT_EQ(board.read("OUTSIDE/SFFILES.BBS"), kList);
  EXPECT_FALSE(board.exists("OUTSIDE/SFFILES.BAK")) << "nothing written outside drive C:";
  EXPECT_FALSE(board.exists("C/UTIL/SFFILES.BAK"));
  EXPECT_FALSE(board.exists("C/DIR/SFFILES.BAK"));
}

// ESC, BEL, CR, LF and the rest in area names reach standard output as
// glyphs, never as controls; the run checks every byte of it.
TEST_F(HostileInputTest, ControlBytesInAreaNames) {
  const std::string shown("Esc\x1B[2J\x1B]0;title\a\r\n\b\t\x0C", 21);
  const std::string missing("Gone\x1B[31m\r\x7F", 10);
  areas({areaRecord(shown, "C:\\UTIL\\"), areaRecord(missing, "C:\\GONE\\")});
  board.write("C/UTIL/SFFILES.BBS", kList);
  ProgramResult result = run();
  EXPECT_EQ(result.status, 0) << result.output;
  EXPECT_TRUE(contains(result.output, "Total file areas      :   2 \n")) << result.output;
}

// The same bytes in the reason lines on standard error, from a board of an
// ordinary user's that root runs over: shown written out, never acting on
// the terminal that cron mail or a sysop's shell shows them on.
TEST_F(HostileInputTest, ControlBytesInReasonLinesAreShownWrittenOut) {
  areas({areaRecord("Clear\x1B[2J\a", "C:\\GONE\x1B[2J\a\x7F\\")});
  giveBoardToNobody();
  ProgramResult result = run();
  EXPECT_EQ(result.status, 0) << result.output;
  EXPECT_EQ(firstControlByte(result.errors), -1) << "raw control bytes in: " << result.errors;
  EXPECT_EQ(result.errors.find('\x7F'), std::string::npos) << result.errors;
  // DOS cuts the name to 8 characters.
  const std::string directory = drive().string() + "/GONE\\e[2J";
  EXPECT_EQ(result.errors, "kelvato2: area 1: C:\\GONE\\e[2J\\x07\\x7f\\sffiles.bbs (" + directory +
                               "/SFFILES.BBS): open: No such file or directory; looked in " +
                               directory +
                               "; SFPATH is C:\\SF, from the environment; area skipped\n");
}

// 100 MB of lines ended by LF alone, the last one with no ending, is one
// line by the list rules. It is an entry by its column 18, so it is backed
// up and put back under a header with a CR LF after it, nothing lost. Peak memory is reported, not
// judged closely.
TEST_F(HostileInputTest, AHundredMegabyteListOfBareLineFeeds) {
  constexpr std::size_t kSize = 100u << 20;
  Fnv original;
  {
    fs::create_directories(drive() / "BIG");
    std::ofstream out(drive() / "BIG/SFFILES.BBS", std::ios::binary);
    std::string chunk = entryLine("FIRST.ZIP", "12,345") + "\n";
    std::size_t written = 0;
    for (int i = 0; written < kSize; ++i) {
      out << chunk;
      original.add(chunk);
      written += chunk.size();
      chunk = entryLine("F" + std::to_string(i) + ".ZIP", "1,000", "bare LF") + "\n";
    }
    out << "the end";
    original.add("the end");
  }
  const std::uint64_t size = fs::file_size(drive() / "BIG/SFFILES.BBS");
  areas({areaRecord("Big", "C:\\BIG\\")});
  ProgramResult result = run();
  ASSERT_EQ(result.status, 0) << result.output;
  const std::uint64_t expected = Fnv(original).add("\r\n").value();
  Fnv backup;
  EXPECT_EQ(backup.addFile(drive() / "BIG/SFFILES.BAK"), size + 2);
  EXPECT_EQ(backup.value(), expected);
  Fnv list;
  EXPECT_EQ(list.addFile(drive() / "BIG/SFFILES.BBS", kHeaderBytes), size + 2);
  EXPECT_EQ(list.value(), expected);
  EXPECT_TRUE(contains(result.output, "Files:   1")) << result.output;

  rusage usage{};
  getrusage(RUSAGE_CHILDREN, &usage);
  const double peakMb = static_cast<double>(usage.ru_maxrss) / 1024;
  std::cout << "[ memory   ] peak resident " << peakMb << " MB for a line of "
            << static_cast<double>(size) / (1 << 20) << " MB\n";
  EXPECT_LT(peakMb, 8.0 * static_cast<double>(size) / (1 << 20));
}

/// A small tmpfs over a directory of the board, while the test runs.
class SmallDisk {
 public:
  SmallDisk(const fs::path& where, const char* size) : where_(where) {
    fs::create_directories(where);
    const std::string options = std::string("size=") + size;
    mounted_ = mount("tmpfs", where.c_str(), "tmpfs", 0, options.c_str()) == 0;
  }
  ~SmallDisk() {
    if (mounted_) umount2(where_.c_str(), MNT_DETACH);
  }
  bool mounted() const { return mounted_; }

 private:
  fs::path where_;
  bool mounted_ = false;
};

// 64 KiB of disk holds the list and its backup (16 pages) and nothing more:
// the rewrite, 553 header bytes longer, runs out of room. Emptying the list
// freed its pages, so putting the backup's bytes back fits again.
TEST_F(HostileInputTest, ARealFullDiskPutsTheListBack) {
  SmallDisk disk(drive() / "FULL", "64k");
  if (!disk.mounted()) GTEST_SKIP() << "cannot mount a tmpfs here";
  std::vector<std::string> lines{"x"};
  for (int i = 0; crlfLines(lines).size() + 45 < 32768 - 100; ++i) {
    lines.push_back(entryLine("F" + std::to_string(i) + ".ZIP", "1,000", "on a small disk"));
  }
  std::string list = crlfLines(lines);
  list.insert(0, 32768 - 100 - list.size(), 'x');
  board.write("C/FULL/SFFILES.BBS", list);
  areas({areaRecord("Full", "C:\\FULL\\")});
  ProgramResult result = run();
  EXPECT_EQ(result.status, 3) << result.output;
  EXPECT_TRUE(contains(result.output, kCriticalScreen)) << result.output;
  EXPECT_EQ(board.read("C/FULL/SFFILES.BAK"), list);
  EXPECT_EQ(board.read("C/FULL/SFFILES.BBS"), list);
}

// The root-proof form of this case, a directory where the backup would go,
// is among the end-to-end tests.
TEST_F(HostileInputTest, ReadOnlyAreaDirectory) {
  areas({areaRecord("Utilities", "C:\\UTIL\\")});
  board.write("C/UTIL/SFFILES.BBS", kList);
  fs::permissions(drive() / "UTIL", fs::perms::owner_read | fs::perms::owner_exec);
  ProgramResult result = run("C:\\SF", {}, isRoot());
  EXPECT_EQ(result.status, 3);
  EXPECT_TRUE(contains(result.output, kCriticalScreen)) << result.output;
  EXPECT_EQ(board.read("C/UTIL/SFFILES.BBS"), kList);
}

}  // namespace
}  // namespace kelvato::e2e
