// The Windows programs of a cross build, run under wine over demo boards on
// wine's drive Z:, against this build's kelvato2 over the same boards: the
// files each leaves and the plain output must be the same bytes. The
// Windows build's directory comes from KELVATO_WINDOWS_PROGRAMS; the
// programs start through cmake/wine-run.sh, which keeps the wine server
// of that build running.
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <charconv>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/common/ready_mark.h"
#include "test_support/board_text.h"
#include "test_support/started_program.h"

namespace kelvato::windows_e2e {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

const fs::path kWindowsPrograms = WINDOWS_PROGRAMS_DIR;
const std::string kWineRun = WINE_RUN_PATH;
const std::string kLinuxProgram = KELVATO2_PATH;
const std::string kDemoBoard = DEMO_BOARD_PATH;

constexpr auto kPatience = std::chrono::seconds(120);
constexpr std::string_view kFirstProgressLine = "Area # 1 -";

std::string slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool contains(std::string_view text, std::string_view part) {
  return text.find(part) != std::string_view::npos;
}

/// A fresh directory under /tmp (wine's Z:\tmp), removed afterwards.
class Scratch {
 public:
  Scratch() {
    std::string pattern = "/tmp/kelvato-windows-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    root_ = pattern;
  }
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;
  ~Scratch() {
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }
  const fs::path& root() const { return root_; }

 private:
  fs::path root_;
};

/// The Windows name of a Linux path, through wine's drive Z: (the root).
std::string windowsPath(const fs::path& path) {
  std::string text = "Z:" + fs::absolute(path).string();
  for (char& c : text) {
    if (c == '/') c = '\\';
  }
  return text;
}

/// A started program, the first word of `command`, from `directory`: the
/// caller's environment with `env` over it (wine needs its own variables),
/// in a process group of its own, so a signal for it reaches no test
/// runner; standard output and error readable while it runs.
class Started {
 public:
  Started(const std::vector<std::string>& command, const std::map<std::string, std::string>& env,
          const fs::path& directory)
      : program_(command.front(), optionsFor(command, env, directory)) {}

  /// Waits until standard output holds `text`; false when the program ended
  /// first or took too long.
  bool waitForOutput(std::string_view text) {
    const Clock::time_point giveUp = Clock::now() + kPatience;
    while (Clock::now() < giveUp) {
      if (contains(output(), text)) return true;
      if (!program_.running()) return contains(output(), text);
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
  }

  void signal(int number) { program_.signal(number); }

  /// The exit status (128 + n when killed by signal n), once it has ended.
  int finish() { return program_.wait(); }

  std::string output() const { return program_.output(); }
  std::string errors() const { return program_.errors(); }

 private:
  static support::StartOptions optionsFor(const std::vector<std::string>& command,
                                          const std::map<std::string, std::string>& env,
                                          const fs::path& directory) {
    support::StartOptions how;
    how.arguments.assign(command.begin() + 1, command.end());
    how.environment = env;
    how.keepCallersEnvironment = true;
    how.directory = directory.string();
    how.ownProcessGroup = true;
    return how;
  }

  support::StartedProgram program_;
};

/// What one finished run left.
struct Result {
  int status = -1;
  std::string output;
  std::string errors;
};

/// Every file under `root`, by relative path, with its bytes.
std::map<std::string, std::string> filesUnder(const fs::path& root) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (entry.is_regular_file())
      files[fs::relative(entry.path(), root).string()] = slurp(entry.path());
  }
  return files;
}

/// The relative paths that differ between two trees (missing on one side
/// or with other bytes), for a message that says where.
std::string differences(const std::map<std::string, std::string>& onLinux,
                        const std::map<std::string, std::string>& onWindows) {
  std::string text;
  for (const auto& [path, bytes] : onLinux) {
    const auto other = onWindows.find(path);
    if (other == onWindows.end()) {
      text += " only on Linux: " + path;
    } else if (other->second != bytes) {
      text += " differs: " + path;
    }
  }
  for (const auto& [path, bytes] : onWindows) {
    if (!onLinux.count(path)) text += " only on Windows: " + path;
  }
  return text;
}

/// Which file a file is and when it was last written: what a run that
/// leaves it alone keeps. Wine gives the inode as the file index.
struct Identity {
  ino_t inode = 0;
  std::int64_t writtenNanos = 0;
  friend bool operator==(const Identity&, const Identity&) = default;
};

std::map<std::string, Identity> identitiesUnder(const fs::path& root) {
  std::map<std::string, Identity> identities;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    struct stat info {};
    if (!entry.is_regular_file() || stat(entry.path().c_str(), &info) != 0) continue;
    identities[fs::relative(entry.path(), root).string()] = {
        info.st_ino, info.st_mtim.tv_sec * 1'000'000'000LL + info.st_mtim.tv_nsec};
  }
  return identities;
}

/// The paths of `after` that are other files than in `before`, or were
/// written since.
std::vector<std::string> rewrittenBetween(const std::map<std::string, Identity>& before,
                                          const std::map<std::string, Identity>& after) {
  std::vector<std::string> rewritten;
  for (const auto& [path, identity] : after) {
    const auto was = before.find(path);
    if (was == before.end() || !(was->second == identity)) rewritten.push_back(path);
  }
  return rewritten;
}

/// The volume serial wine gives the files of drive Z: (the root): the
/// number in the root's .windows-serial, else the drive's letter in the
/// top byte.
std::uint64_t wineVolumeOfDriveZ() {
  const std::string written = slurp("/.windows-serial");
  std::uint64_t serial = 0;
  if (std::from_chars(written.data(), written.data() + written.size(), serial, 16).ec ==
      std::errc()) {
    return serial;
  }
  return std::uint64_t{'Z'} << 24;
}

/// What a run stopped while it wrote `list` in place leaves: the list cut
/// to the first `kept` bytes of `newList`, and the ready mark `mark` of
/// `newList` beside it, bound to the list as the platform of the next run
/// names files (Linux by device and inode, wine by its volume serial and
/// the inode).
void plantStoppedRewrite(const fs::path& list, const std::string& mark, const std::string& newList,
                         std::size_t kept, bool forWindows) {
  std::ofstream(list, std::ios::binary | std::ios::trunc) << newList.substr(0, kept);
  struct stat info {};
  if (stat(list.c_str(), &info) != 0) throw std::runtime_error("no list to plant a mark for");
  FileStamp bound{.volume = forWindows ? wineVolumeOfDriveZ() : info.st_dev, .file = info.st_ino};
  std::ofstream(list.parent_path() / mark, std::ios::binary)
      << newList + readyMarkTrailer({bound, newList.size()});
}

/// The files of `files` but those under the names a set-aside new list
/// gets, which differ by process and call.
std::map<std::string, std::string> withoutUnfinished(std::map<std::string, std::string> files) {
  std::erase_if(files,
                [](const auto& file) { return contains(file.first, ".kelvato-unfinished-"); });
  return files;
}

/// A demo board in a directory of its own: `board` holds SF\ and FILES\,
/// the program runs with the board's root as its current directory.
class DemoBoard {
 public:
  explicit DemoBoard(const std::vector<std::string>& options = {}) {
    board_ = scratch_.root() / "board";
    if (options.empty()) {
      fs::create_directories(board_);
      return;
    }
    std::vector<std::string> command{kDemoBoard, board_.string()};
    command.insert(command.end(), options.begin(), options.end());
    Started made(command, {}, scratch_.root());
    if (made.finish() != 0)
      throw std::runtime_error("the demo board was not made: " + made.errors());
  }

  const fs::path& root() const { return board_; }
  std::map<std::string, std::string> files() const { return filesUnder(board_); }
  std::map<std::string, Identity> identities() const { return identitiesUnder(board_); }

  /// Runs `command` (a Windows one through wine when it starts so) from
  /// the board's root.
  Result runCommand(const std::vector<std::string>& command) const {
    Started started(command, {}, board_);
    return finished(started);
  }

  /// Starts `program` (the Linux kelvato2, or a Windows .exe under wine)
  /// over the board, with `arguments`: the title `My board` unless told.
  /// A `wrapper` command runs it (strace and its arguments).
  std::unique_ptr<Started> start(const std::string& program,
                                 std::map<std::string, std::string> env = {},
                                 const std::vector<std::string>& arguments = {"My", "board"},
                                 const std::vector<std::string>& wrapper = {}) const {
    std::vector<std::string> command = wrapper;
    if (fs::path(program).extension() == ".exe") {
      command.insert(command.end(), {kWineRun, program});
      env.emplace("KELVATO_DRIVE_C", windowsPath(board_));
    } else {
      command.push_back(program);
      env.emplace("KELVATO_DRIVE_C", board_.string());
    }
    command.insert(command.end(), arguments.begin(), arguments.end());
    env.emplace("SFPATH", "C:\\SF");
    return std::make_unique<Started>(command, env, board_);
  }

  Result run(const std::string& program, std::map<std::string, std::string> env = {},
             const std::vector<std::string>& arguments = {"My", "board"}) const {
    return finished(*start(program, std::move(env), arguments));
  }

  static Result finished(Started& started) {
    Result result;
    result.status = started.finish();
    result.output = started.output();
    result.errors = started.errors();
    return result;
  }

 private:
  Scratch scratch_;
  fs::path board_;
};

/// A Windows program, and what it needs beside it: kelvato1.exe finds its
/// DLL on PATH, which wine starts from WINEPATH.
struct WindowsProgram {
  std::string file;
  std::map<std::string, std::string> environment;
};

std::string programName(const ::testing::TestParamInfo<std::string>& info) {
  return fs::path(info.param).stem().string();
}

class WindowsProgramTest : public ::testing::TestWithParam<std::string> {
 protected:
  WindowsProgram program() const {
    return {(kWindowsPrograms / GetParam()).string(),
            {{"WINEPATH", windowsPath(kWindowsPrograms)}}};
  }
  Result runWindows(const DemoBoard& board) const {
    const WindowsProgram windows = program();
    return board.run(windows.file, windows.environment);
  }
  /// Linux's kelvato2 over one board and the Windows program over the
  /// other, at the same time: both pause for seconds on end.
  std::pair<Result, Result> runBoth(const DemoBoard& linuxBoard, const DemoBoard& windowsBoard,
                                    const std::vector<std::string>& arguments = {"My",
                                                                                 "board"}) const {
    const WindowsProgram windows = program();
    std::unique_ptr<Started> onLinux = linuxBoard.start(kLinuxProgram, {}, arguments);
    std::unique_ptr<Started> onWindows =
        windowsBoard.start(windows.file, windows.environment, arguments);
    return {DemoBoard::finished(*onLinux), DemoBoard::finished(*onWindows)};
  }
};

const std::vector<std::string> kSmallBoard = {"--areas", "8", "--entries", "12", "--seed", "7"};
const std::vector<std::string> kLargerBoard = {"--areas", "12", "--entries", "400", "--seed", "3"};
// Lists of about 100 KB, past the 64 KiB a dry run holds of a copy in memory.
const std::vector<std::string> kLongLists = {"--areas", "3", "--entries", "1500", "--seed", "7"};

// The same board made twice, rewritten by each platform, twice over (the
// second run replaces the headers the first one wrote): the same files,
// names and bytes, and the same plain output and exit status.
TEST_P(WindowsProgramTest, RewritesTheBoardAsLinuxDoesByteForByte) {
  for (const std::vector<std::string>& options : {kSmallBoard, kLargerBoard}) {
    const DemoBoard linuxBoard(options);
    const DemoBoard windowsBoard(options);
    ASSERT_EQ(differences(linuxBoard.files(), windowsBoard.files()), "") << "made alike";
    for (int round = 1; round <= 2; ++round) {
      const auto [fromLinux, fromWindows] = runBoth(linuxBoard, windowsBoard);
      ASSERT_EQ(fromLinux.status, 0) << fromLinux.output << fromLinux.errors;
      EXPECT_EQ(fromWindows.status, fromLinux.status) << fromWindows.output << fromWindows.errors;
      EXPECT_EQ(fromWindows.output, fromLinux.output) << "round " << round;
      EXPECT_EQ(differences(linuxBoard.files(), windowsBoard.files()), "") << "round " << round;
    }
  }
}

/// Lists and backups of the small demo board, by their paths under it.
const std::vector<std::string> kSmallBoardLists = {
    "FILES/AREA001/SFFILES.BBS", "FILES/AREA002/SFFILES.BBS", "FILES/AREA004/SFFILES.BBS",
    "FILES/AREA006/SFFILES.BBS", "FILES/AREA007/SFFILES.BBS", "FILES/AREA008/SFFILES.BBS",
    "SF/DISPLAY/SFFILES.3"};

/// Runs the Windows program and Linux's kelvato2 twice over a board each,
/// to where a run finds every list and backup already what it would write:
/// the first puts the headers in, the second backs up the lists it wrote.
class SteadyBoardTest : public WindowsProgramTest {
 protected:
  void SetUp() override {
    for (int round = 1; round <= 2; ++round) {
      const auto [fromLinux, fromWindows] = runBoth(linuxBoard_, windowsBoard_);
      ASSERT_EQ(fromLinux.status, 0) << fromLinux.errors;
      ASSERT_EQ(fromWindows.status, 0) << fromWindows.errors;
    }
  }
  /// Changes the attributes of the board's file `path` with wine's attrib.exe.
  void attrib(const std::string& change, const std::string& path) const {
    const Result result = windowsBoard_.runCommand(
        {kWineRun, "attrib", change, windowsPath(windowsBoard_.root() / path)});
    ASSERT_EQ(result.status, 0) << result.errors;
  }
  /// What attrib.exe says of the board's file `path`: its letters (A, H, R...).
  std::string attributesOf(const std::string& path) const {
    // wine at times fails to start its own attrib under load; it is asked
    // again then, as its answer is about the file, not about wine.
    Result result;
    for (int attempt = 0; attempt < 3; ++attempt) {
      result =
          windowsBoard_.runCommand({kWineRun, "attrib", windowsPath(windowsBoard_.root() / path)});
      if (result.output.find("ShellExecuteEx failed") == std::string::npos) break;
    }
    return result.output.substr(0, result.output.find('Z'));
  }

  DemoBoard linuxBoard_{kSmallBoard};
  DemoBoard windowsBoard_{kSmallBoard};
};

// Once every list and backup is what a run would write, a run leaves each
// as it is: the same file, not written since. What changed is written as
// ever, and the files come out as on Linux byte for byte: a list with one
// more entry (its counts change) and its backup, every list for a new
// title (the backups already hold what the lists hold).
TEST_P(SteadyBoardTest, OnlyWhatChangedIsWrittenAgain) {
  // Area 4's backup also, which now backs up what the round before wrote.
  std::vector<std::string> retitled = kSmallBoardLists;
  retitled.insert(retitled.begin() + 2, "FILES/AREA004/SFFILES.BAK");
  const struct {
    const char* what;
    std::function<void(const DemoBoard&)> change;
    std::vector<std::string> arguments;
    std::vector<std::string> rewritten;
  } rounds[] = {
      {"nothing changed", [](const DemoBoard&) {}, {"My", "board"}, {}},
      {"a list with one more entry",
       [](const DemoBoard& board) {
         std::ofstream(board.root() / "FILES/AREA004/SFFILES.BBS", std::ios::app | std::ios::binary)
             << "NEWFILE.ZIP    12,345  01-02-03  Uploaded since\r\n";
       },
       {"My", "board"},
       {"FILES/AREA004/SFFILES.BAK", "FILES/AREA004/SFFILES.BBS"}},
      {"a new title", [](const DemoBoard&) {}, {"Another", "title"}, retitled},
  };
  for (const auto& round : rounds) {
    round.change(linuxBoard_);
    round.change(windowsBoard_);
    const auto before = windowsBoard_.identities();
    const auto [fromLinux, fromWindows] = runBoth(linuxBoard_, windowsBoard_, round.arguments);
    ASSERT_EQ(fromLinux.status, 0) << fromLinux.errors;
    EXPECT_EQ(fromWindows.status, 0) << round.what << fromWindows.errors;
    EXPECT_EQ(fromWindows.output, fromLinux.output) << round.what;
    EXPECT_EQ(differences(linuxBoard_.files(), windowsBoard_.files()), "") << round.what;
    EXPECT_EQ(rewrittenBetween(before, windowsBoard_.identities()), round.rewritten) << round.what;
  }
}

// A backup that another attribute set apart is written anew, as ever, and
// takes the list's attributes; the rest of the board is left alone.
TEST_P(SteadyBoardTest, ABackupWithOtherAttributesIsWrittenAnew) {
  attrib("+h", "FILES/AREA002/SFFILES.BAK");
  ASSERT_NE(attributesOf("FILES/AREA002/SFFILES.BAK").find('H'), std::string::npos);
  const auto before = windowsBoard_.identities();
  const Result result = runWindows(windowsBoard_);
  EXPECT_EQ(result.status, 0) << result.errors;
  EXPECT_EQ(rewrittenBetween(before, windowsBoard_.identities()),
            std::vector<std::string>{"FILES/AREA002/SFFILES.BAK"});
  EXPECT_EQ(attributesOf("FILES/AREA002/SFFILES.BAK"), attributesOf("FILES/AREA002/SFFILES.BBS"));
  EXPECT_EQ(differences(linuxBoard_.files(), windowsBoard_.files()), "");
}

// A read-only list would come out the same, yet the run ends as it ends
// for one it would change: the critical screen, status 3, the list as it
// was; the same screens and reasons as a first run over a list made
// read-only.
TEST_P(SteadyBoardTest, AReadOnlyListEndsTheRunAsEver) {
  const std::string list = "FILES/AREA001/SFFILES.BBS";
  const DemoBoard firstRun(kSmallBoard);
  const Result made =
      firstRun.runCommand({kWineRun, "attrib", "+r", windowsPath(firstRun.root() / list)});
  ASSERT_EQ(made.status, 0) << made.errors;
  attrib("+r", list);
  const std::string bytes = slurp(windowsBoard_.root() / list);
  const Identity identity = windowsBoard_.identities().at(list);
  const Result steady = runWindows(windowsBoard_);
  const Result first = runWindows(firstRun);
  EXPECT_EQ(steady.status, 3) << steady.errors;
  EXPECT_TRUE(contains(steady.output, "A critical ERROR has occured.")) << steady.output;
  EXPECT_EQ(steady.output, first.output);
  const auto withoutBoard = [](std::string text, const DemoBoard& board) {
    const std::string root = windowsPath(board.root());
    for (std::size_t at; (at = text.find(root)) != std::string::npos;) {
      text.replace(at, root.size(), "<board>");
    }
    return text;
  };
  EXPECT_EQ(withoutBoard(steady.errors, windowsBoard_), withoutBoard(first.errors, firstRun));
  EXPECT_TRUE(contains(steady.errors, "C:\\FILES\\AREA001\\sffiles.bbs (")) << steady.errors;
  EXPECT_EQ(slurp(windowsBoard_.root() / list), bytes);
  EXPECT_EQ(windowsBoard_.identities().at(list), identity);
}

INSTANTIATE_TEST_SUITE_P(Programs, SteadyBoardTest,
                         ::testing::Values(std::string("kelvato2.exe"),
                                           std::string("kelvato1.exe")),
                         programName);

// The demo board's area 5 has no list: reported, skipped, the run goes on.
TEST_P(WindowsProgramTest, AMissingListIsReportedAndSkipped) {
  const DemoBoard board(kSmallBoard);
  const Result result = runWindows(board);
  EXPECT_EQ(result.status, 0) << result.errors;
  EXPECT_TRUE(contains(result.output, "SFFILES.BBS NOT FOUND For Area Demo files, area 5"))
      << result.output;
  EXPECT_TRUE(contains(result.output, "Area # 6 -")) << result.output;
  EXPECT_TRUE(contains(result.errors, "area 5: C:\\FILES\\AREA005\\sffiles.bbs (" +
                                          windowsPath(board.root()) +
                                          "\\FILES\\AREA005\\SFFILES.BBS): open: "))
      << result.errors;
  // Each line ends in CR LF, as a log that a scheduled task appends to wants.
  for (std::size_t at = 0; (at = result.errors.find('\n', at)) != std::string::npos; ++at) {
    EXPECT_TRUE(at > 0 && result.errors[at - 1] == '\r') << result.errors;
  }
  EXPECT_TRUE(result.errors.ends_with("; area skipped\r\n")) << result.errors;
}

TEST_P(WindowsProgramTest, AMissingAreaFileEndsWithStatus2AndCreatesNothing) {
  const DemoBoard linuxBoard;
  const DemoBoard windowsBoard;
  const auto [fromLinux, fromWindows] = runBoth(linuxBoard, windowsBoard);
  EXPECT_EQ(fromWindows.status, 2) << fromWindows.errors;
  EXPECT_EQ(fromWindows.output, fromLinux.output);
  EXPECT_TRUE(fs::is_empty(windowsBoard.root()));
}

// The board's drive and SFPATH from its DOSBox configuration, a Windows
// path quoted in its mount line, KELVATO_DRIVE_C and SFPATH set but empty:
// the same files and output as Linux with its variables.
TEST_P(WindowsProgramTest, ABoardMappedByItsDosboxConfiguration) {
  const DemoBoard linuxBoard(kSmallBoard);
  const DemoBoard windowsBoard(kSmallBoard);
  const fs::path conf = windowsBoard.root().parent_path() / "dosbox.conf";
  std::ofstream(conf, std::ios::binary)
      << "[sdl]\r\nfullscreen=false\r\n[autoexec]\r\n@echo off\r\nmount C \""
      << windowsPath(windowsBoard.root())
      << "\\\" -freesize 1000\r\nSET SFPATH=C:\\SF\r\nc:\r\ncd \\FILES\r\nsf\r\n";
  WindowsProgram windows = program();
  windows.environment["KELVATO_DRIVE_C"] = "";
  windows.environment["SFPATH"] = "";
  windows.environment["KELVATO_DOSBOX_CONF"] = windowsPath(conf);
  std::unique_ptr<Started> onLinux = linuxBoard.start(kLinuxProgram);
  const Result fromWindows = windowsBoard.run(windows.file, windows.environment);
  const Result fromLinux = DemoBoard::finished(*onLinux);
  EXPECT_EQ(fromWindows.status, fromLinux.status) << fromWindows.output << fromWindows.errors;
  EXPECT_EQ(fromWindows.output, fromLinux.output);
  EXPECT_EQ(differences(linuxBoard.files(), windowsBoard.files()), "");
}

// A board set up inside DOSBox names long folders by the "~N" names
// DOSBox gives them: Windows finds the same folders as Linux does, by
// DOSBox's numbering (wine's own short names are others), and writes the
// same files.
TEST_P(WindowsProgramTest, ANumberedDosNameFindsTheFolderDosboxGivesIt) {
  const DemoBoard linuxBoard;
  const DemoBoard windowsBoard;
  const std::string list = support::crlfLines(
      {"Files here", support::entryLine("HERE.ZIP", "1,234"), support::entryLine("NOW.ZIP", "56")});
  for (const DemoBoard* board : {&linuxBoard, &windowsBoard}) {
    fs::create_directories(board->root() / "SF");
    std::ofstream(board->root() / "SF" / "SFFAREA.DAT", std::ios::binary)
        << support::areaRecord("Uploads", "C:\\FILES\\UPLOAD~1\\")
        << support::areaRecord("Mine", "C:\\FILES\\MYFILE~1\\")
        << support::areaRecord("CD", "c:\\files\\cdrom_~1\\");
    for (const char* folder : {"uploads_2024", "My Files", "cdrom_collection"}) {
      fs::create_directories(board->root() / "FILES" / folder);
      std::ofstream(board->root() / "FILES" / folder / "SFFILES.BBS", std::ios::binary) << list;
    }
  }
  const auto [fromLinux, fromWindows] = runBoth(linuxBoard, windowsBoard);
  ASSERT_EQ(fromLinux.status, 0) << fromLinux.errors;
  EXPECT_EQ(fromWindows.status, 0) << fromWindows.errors;
  EXPECT_EQ(fromWindows.output, fromLinux.output);
  EXPECT_EQ(differences(linuxBoard.files(), windowsBoard.files()), "");
  EXPECT_EQ(slurp(windowsBoard.root() / "FILES/uploads_2024/SFFILES.BAK"), list);
}

// Two configurations, ";" between them as in Windows' PATH: the first
// mounts C:, the second's mount of C: changes nothing and its SET SFPATH
// and cd count; the same files and output as Linux with its variables.
TEST_P(WindowsProgramTest, SeveralDosboxConfigurationsAreReadInTurn) {
  const DemoBoard linuxBoard(kSmallBoard);
  const DemoBoard windowsBoard(kSmallBoard);
  const fs::path first = windowsBoard.root().parent_path() / "first.conf";
  const fs::path second = windowsBoard.root().parent_path() / "second.conf";
  std::ofstream(first, std::ios::binary)
      << "[autoexec]\r\nmount c \"" << windowsPath(windowsBoard.root()) << "\"\r\n";
  std::ofstream(second, std::ios::binary)
      << "[autoexec]\r\nmount c D:\\ELSEWHERE\r\nSET SFPATH=C:\\SF\r\nc:\r\ncd \\FILES\r\nsf\r\n";
  WindowsProgram windows = program();
  windows.environment["KELVATO_DRIVE_C"] = "";
  windows.environment["SFPATH"] = "";
  windows.environment["KELVATO_DOSBOX_CONF"] = windowsPath(first) + ";" + windowsPath(second);
  std::unique_ptr<Started> onLinux = linuxBoard.start(kLinuxProgram);
  const Result fromWindows = windowsBoard.run(windows.file, windows.environment);
  const Result fromLinux = DemoBoard::finished(*onLinux);
  EXPECT_EQ(fromWindows.status, fromLinux.status) << fromWindows.output << fromWindows.errors;
  EXPECT_EQ(fromWindows.output, fromLinux.output);
  EXPECT_EQ(differences(linuxBoard.files(), windowsBoard.files()), "");
}

// An area whose record names no directory has its list in the current
// directory (the board's folder here), as on Linux: read, backed up and
// rewritten there, twice, the second time over the backup the first made.
TEST_P(WindowsProgramTest, AListNamedWithoutADirectoryIsRewrittenInTheCurrentOne) {
  const std::string list = support::crlfLines(
      {"Files here", support::entryLine("HERE.ZIP", "1,234"), support::entryLine("NOW.ZIP", "56")});
  const DemoBoard linuxBoard;
  const DemoBoard windowsBoard;
  for (const DemoBoard* board : {&linuxBoard, &windowsBoard}) {
    fs::create_directories(board->root() / "SF");
    std::ofstream(board->root() / "SF" / "SFFAREA.DAT", std::ios::binary)
        << support::areaRecord("Here", "");
    std::ofstream(board->root() / "SFFILES.BBS", std::ios::binary) << list;
  }
  for (const std::vector<std::string>& title :
       {std::vector<std::string>{"First"}, std::vector<std::string>{"Second"}}) {
    const auto [fromLinux, fromWindows] = runBoth(linuxBoard, windowsBoard, title);
    ASSERT_EQ(fromLinux.status, 0) << fromLinux.errors;
    EXPECT_EQ(fromWindows.status, 0) << title[0] << ": " << fromWindows.errors;
    EXPECT_EQ(fromWindows.output, fromLinux.output) << title[0];
    EXPECT_EQ(differences(linuxBoard.files(), windowsBoard.files()), "") << title[0];
  }
  EXPECT_TRUE(contains(slurp(windowsBoard.root() / "SFFILES.BBS"), "SECOND"));
  EXPECT_TRUE(contains(slurp(windowsBoard.root() / "sffiles.bak"), "FIRST"));
}

// A line it cannot use stops the run before any screen; a drive it does
// not map is none of the board's, whatever the machine has as C:.
TEST_P(WindowsProgramTest, ADosboxConfigurationNamesItsMistakes) {
  const DemoBoard board(kSmallBoard);
  const fs::path conf = board.root().parent_path() / "dosbox.conf";
  WindowsProgram windows = program();
  windows.environment["KELVATO_DRIVE_C"] = "";
  windows.environment["KELVATO_DOSBOX_CONF"] = windowsPath(conf);

  std::ofstream(conf, std::ios::binary) << "[autoexec]\r\nmount d D:\\BBS\r\nmount c BBS\r\n";
  Result result = board.run(windows.file, windows.environment);
  EXPECT_EQ(result.status, 2) << result.errors;
  EXPECT_EQ(result.output, "");
  EXPECT_TRUE(contains(result.errors, windowsPath(conf) + ":3: mount c BBS: \"BBS\" is relative"))
      << result.errors;

  std::ofstream(conf, std::ios::binary) << "[autoexec]\r\nmount d D:\\BBS\r\n";
  result = board.run(windows.file, windows.environment);
  EXPECT_EQ(result.status, 2) << result.errors;
  EXPECT_TRUE(contains(result.output, "SFFAREA.DAT NOT FOUND!")) << result.output;
  EXPECT_TRUE(contains(result.errors,
                       "C:\\SF\\SFFAREA.DAT: open: drive C: is not mapped (set KELVATO_DRIVE_C, "
                       "or mount it in the [autoexec] section of " +
                           windowsPath(conf) + ")"))
      << result.errors;
}

// A folder where the first backup goes: MoveFileExW refuses to replace it,
// the critical error screen ends the run as on Linux, and the list stays.
TEST_P(WindowsProgramTest, ABackupThatCannotBePutInPlaceEndsWithStatus3) {
  const DemoBoard linuxBoard(kSmallBoard);
  const DemoBoard windowsBoard(kSmallBoard);
  for (const DemoBoard* board : {&linuxBoard, &windowsBoard}) {
    fs::create_directories(board->root() / "FILES" / "AREA001" / "SFFILES.BAK");
  }
  const std::string list = slurp(windowsBoard.root() / "FILES" / "AREA001" / "SFFILES.BBS");
  const auto [fromLinux, fromWindows] = runBoth(linuxBoard, windowsBoard);
  EXPECT_EQ(fromLinux.status, 3);
  EXPECT_EQ(fromWindows.status, 3) << fromWindows.errors;
  EXPECT_EQ(fromWindows.output, fromLinux.output);
  EXPECT_TRUE(contains(fromWindows.output, "A critical ERROR has occured.")) << fromWindows.output;
  EXPECT_EQ(slurp(windowsBoard.root() / "FILES" / "AREA001" / "SFFILES.BBS"), list);
  EXPECT_EQ(differences(linuxBoard.files(), windowsBoard.files()), "");
}

// Ctrl-C (SIGINT reaches a wine program as CTRL_C_EVENT) after the first
// progress line: the run stops at the next line, every list whole, with
// the status and words of signal 2.
TEST_P(WindowsProgramTest, CtrlCStopsTheRunWithEveryListWhole) {
  const DemoBoard pristine(kLargerBoard);
  const DemoBoard rewritten(kLargerBoard);
  const DemoBoard board(kLargerBoard);
  std::unique_ptr<Started> rewriting = rewritten.start(kLinuxProgram);
  WindowsProgram windows = program();
  // Held, so the run is still there when the Ctrl-C comes.
  windows.environment.emplace("KELVATO_HOLD", "1");
  std::unique_ptr<Started> started = board.start(windows.file, windows.environment);
  ASSERT_TRUE(started->waitForOutput(kFirstProgressLine)) << started->output() << started->errors();
  started->signal(SIGINT);
  EXPECT_EQ(started->finish(), 130) << started->output() << started->errors();
  EXPECT_TRUE(contains(started->output(), "KELVATO interrupted (signal 2); every list is whole"))
      << started->output();
  ASSERT_EQ(rewriting->finish(), 0);
  const auto before = pristine.files();
  const auto after = rewritten.files();
  for (const auto& [path, bytes] : board.files()) {
    const bool whole = (before.count(path) && before.at(path) == bytes) ||
                       (after.count(path) && after.at(path) == bytes);
    EXPECT_TRUE(whole) << path << " is neither the old list nor the new one";
    EXPECT_EQ(path.find(".kelvato-"), std::string::npos) << "a temporary was left: " << path;
  }
}

// A dry run shows what the run on Linux shows, ends as it ends, and leaves
// every file as it was; its copies of the long lists go through scratch
// files in the temporary folder.
TEST_P(WindowsProgramTest, ADryRunShowsTheRunAndWritesNothing) {
  const DemoBoard linuxBoard(kLongLists);
  const DemoBoard windowsBoard(kLongLists);
  const auto made = windowsBoard.files();
  const std::vector<std::string> dryRun = {"--dry-run", "My", "board"};
  const Result fromLinux = linuxBoard.run(kLinuxProgram, {}, dryRun);
  const WindowsProgram windows = program();
  const Result fromWindows = windowsBoard.run(windows.file, windows.environment, dryRun);
  ASSERT_EQ(fromLinux.status, 0) << fromLinux.errors;
  EXPECT_EQ(fromWindows.status, 0) << fromWindows.errors;
  EXPECT_EQ(fromWindows.output, fromLinux.output);
  EXPECT_TRUE(contains(fromWindows.errors, "dry run: nothing was written")) << fromWindows.errors;
  // Not even the board's lock file is made on a board no run has locked yet.
  EXPECT_EQ(differences(made, windowsBoard.files()), "");
}

// A word meant as an option that is none: one line on standard error,
// status 64, nothing on the console and nothing touched.
TEST_P(WindowsProgramTest, AWordMeantAsAnOptionTouchesNothing) {
  const DemoBoard board(kSmallBoard);
  const auto made = board.files();
  const WindowsProgram windows = program();
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"--FUNKY--"}, std::vector<std::string>{"-x", "My", "board"},
        std::vector<std::string>{"-dry-run", "My", "board"}}) {
    const Result result = board.run(windows.file, windows.environment, arguments);
    EXPECT_EQ(result.status, 64) << arguments[0] << ": " << result.errors;
    EXPECT_EQ(result.output, "") << arguments[0];
    EXPECT_TRUE(contains(result.errors, "unknown option \"" + arguments[0] + "\" ("))
        << result.errors;
    EXPECT_TRUE(contains(result.errors, "; usage: ")) << result.errors;
  }
  EXPECT_EQ(differences(made, board.files()), "");
}

// What a stopped run left: a rewrite stopped once its new list was marked
// ready, bound to its list, and the list emptied (cut short), and
// temporaries. The run
// finishes that rewrite before it counts the list, and says so; it removes
// the temporary of the runner's whose run is gone, and nothing else: not a
// file at the old fixed name, not another user's temporary (wine shows a
// file of another Unix user as another owner's). The same files as Linux's
// kelvato2 leaves.
TEST_P(WindowsProgramTest, WhatAStoppedRunLeftIsFinishedAndOnlyItsOwnIsRemoved) {
  const DemoBoard reference(kSmallBoard);
  ASSERT_EQ(reference.run(kLinuxProgram).status, 0);
  const std::string rewritten = slurp(reference.root() / "FILES" / "AREA002" / "SFFILES.BBS");
  const std::string ours = ".SFFILES.BBS.kelvato-999999-0123abcd";  // no run has that id
  const std::string anotherUsers = ".SFFILES.BBS.kelvato-999997-0123abcd";
  const std::string mark = ".SFFILES.BBS.kelvato-ready-999996-0123abcd";
  const bool asRoot = geteuid() == 0;  // who may give a file to another user
  const DemoBoard linuxBoard(kSmallBoard);
  const DemoBoard windowsBoard(kSmallBoard);
  for (const DemoBoard* board : {&linuxBoard, &windowsBoard}) {
    plantStoppedRewrite(board->root() / "FILES" / "AREA002" / "SFFILES.BBS", mark, rewritten, 100,
                        board == &windowsBoard);
    const fs::path area = board->root() / "FILES" / "AREA001";
    std::ofstream(area / "SFFILES.$$$") << "someone's";
    std::ofstream(area / ours) << "left by a run that is gone";
    if (asRoot) {
      std::ofstream(area / anotherUsers) << "another user's";
      ASSERT_EQ(chown((area / anotherUsers).c_str(), 65534, 65534), 0);
    }
  }
  const auto [fromLinux, fromWindows] = runBoth(linuxBoard, windowsBoard);
  ASSERT_EQ(fromLinux.status, 0) << fromLinux.errors;
  EXPECT_EQ(fromWindows.status, 0) << fromWindows.errors;
  EXPECT_EQ(fromWindows.output, fromLinux.output);
  EXPECT_TRUE(contains(fromWindows.errors,
                       "area 2: C:\\FILES\\AREA002\\sffiles.bbs: finished "
                       "the rewrite an interrupted run had begun"))
      << fromWindows.errors;
  EXPECT_EQ(differences(linuxBoard.files(), windowsBoard.files()), "");
  const fs::path area = windowsBoard.root() / "FILES" / "AREA001";
  EXPECT_EQ(slurp(area / "SFFILES.$$$"), "someone's");
  EXPECT_FALSE(fs::exists(area / ours));
  if (asRoot) {
    EXPECT_EQ(slurp(area / anotherUsers), "another user's");
  }
  EXPECT_FALSE(fs::exists(windowsBoard.root() / "FILES" / "AREA002" / mark));
}

// A board that logged an upload after a run was stopped while it wrote the
// list in place: the list is no longer as that run left it, so it stays as
// the board wrote it, upload and all; the new list that run had made is
// kept beside it under a name the sysop sees, without its binding, and
// standard error names it. As Linux's kelvato2 does.
TEST_P(WindowsProgramTest, AListWrittenSinceARunWasStoppedKeepsItsLines) {
  const DemoBoard reference(kSmallBoard);
  ASSERT_EQ(reference.run(kLinuxProgram).status, 0);
  const std::string rewritten = slurp(reference.root() / "FILES" / "AREA002" / "SFFILES.BBS");
  const std::string mark = ".SFFILES.BBS.kelvato-ready-999996-0123abcd";
  const std::string upload = "UPLOAD.ZIP     1234 01-02-27 Logged after the stop\r\n";
  const DemoBoard linuxBoard(kSmallBoard);
  const DemoBoard windowsBoard(kSmallBoard);
  for (const DemoBoard* board : {&linuxBoard, &windowsBoard}) {
    const fs::path list = board->root() / "FILES" / "AREA002" / "SFFILES.BBS";
    plantStoppedRewrite(list, mark, rewritten, 100, board == &windowsBoard);
    std::ofstream(list, std::ios::binary | std::ios::app) << upload;
  }
  const auto [fromLinux, fromWindows] = runBoth(linuxBoard, windowsBoard);
  ASSERT_EQ(fromLinux.status, 0) << fromLinux.errors;
  EXPECT_EQ(fromWindows.status, 0) << fromWindows.errors;
  EXPECT_EQ(fromWindows.output, fromLinux.output);
  const fs::path area = windowsBoard.root() / "FILES" / "AREA002";
  EXPECT_EQ(slurp(area / "SFFILES.BBS"), rewritten.substr(0, 100) + upload);
  EXPECT_FALSE(fs::exists(area / mark));
  std::vector<fs::path> kept;
  for (const auto& entry : fs::directory_iterator(area)) {
    if (contains(entry.path().filename().string(), "SFFILES.BBS.kelvato-unfinished-")) {
      kept.push_back(entry.path());
    }
  }
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(slurp(kept[0]), rewritten);
  EXPECT_TRUE(contains(
      fromWindows.errors,
      "so left as it now is; the new list that run had made is kept as " + windowsPath(kept[0])))
      << fromWindows.errors;
  EXPECT_EQ(
      differences(withoutUnfinished(linuxBoard.files()), withoutUnfinished(windowsBoard.files())),
      "");
}

// A write in place that fails once the list was emptied (strace makes the
// first write into the list fail with a full disk, and holds it there for
// seconds): the list gets the backup's bytes back, and the run ends with
// status 3 and no mark left. Where the backup was written meanwhile (a
// sysop's tool, while the write was held), its bytes are no longer the
// list's: the list is left short with the ready mark, and the next run
// finishes the new list from it.
TEST_P(WindowsProgramTest, AFailedWriteInPlaceIsUndoneOnlyFromTheBackupItWasMadeFrom) {
  const WindowsProgram windows = program();
  // The wine server and its helpers up first, outside strace.
  ASSERT_EQ(DemoBoard().run(windows.file, windows.environment, {"/?"}).status, 0);
  const DemoBoard reference(kSmallBoard);
  ASSERT_EQ(reference.run(kLinuxProgram).status, 0);
  const std::string rewritten = slurp(reference.root() / "FILES" / "AREA002" / "SFFILES.BBS");
  for (bool backupWrittenMeanwhile : {false, true}) {
    SCOPED_TRACE(backupWrittenMeanwhile ? "the backup written meanwhile" : "the backup as made");
    const DemoBoard board(kSmallBoard);
    const fs::path area = board.root() / "FILES" / "AREA002";
    const fs::path list = area / "SFFILES.BBS";
    const std::string old = slurp(list);
    // Another name keeps the list from being replaced: it is written in place.
    ASSERT_EQ(link(list.c_str(), (area / "OTHER.BBS").c_str()), 0);
    const std::vector<std::string> strace = {
        "/usr/bin/strace",
        "-f",
        "-qq",
        "-o",
        "/dev/null",
        "-P",
        list.string(),
        "-e",
        "trace=write,pwrite64,writev,pwritev",
        "-e",
        "inject=write,pwrite64,writev,pwritev:error=ENOSPC:delay_enter=3000000:when=1"};
    std::unique_ptr<Started> failing =
        board.start(windows.file, windows.environment, {"My", "board"}, strace);
    if (backupWrittenMeanwhile) {
      const Clock::time_point giveUp = Clock::now() + kPatience;
      while (fs::file_size(list) != 0 && Clock::now() < giveUp) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
      ASSERT_EQ(fs::file_size(list), 0u) << "never emptied";
      std::ofstream(area / "SFFILES.BAK", std::ios::binary | std::ios::app)
          << "EXTRA.ZIP      99 01-02-27 Added to the backup\r\n";
    }
    const Result failed = DemoBoard::finished(*failing);
    EXPECT_EQ(failed.status, 3) << failed.errors;
    std::vector<std::string> marks;
    for (const auto& entry : fs::directory_iterator(area)) {
      const std::string name = entry.path().filename().string();
      if (name.starts_with(".SFFILES.BBS.kelvato-ready-")) marks.push_back(name);
    }
    if (!backupWrittenMeanwhile) {
      EXPECT_EQ(slurp(list), old) << "the backup's bytes, back";
      EXPECT_EQ(marks, std::vector<std::string>());
    } else {
      EXPECT_EQ(slurp(list), "") << "never the backup as it is now";
      ASSERT_EQ(marks.size(), 1u);
      const Result next = board.run(windows.file, windows.environment);
      EXPECT_EQ(next.status, 0) << next.errors;
      EXPECT_TRUE(contains(next.errors, "finished the rewrite an interrupted run had begun"))
          << next.errors;
      EXPECT_EQ(slurp(list), rewritten);
    }
    EXPECT_EQ(slurp(area / "OTHER.BBS"), slurp(list)) << "one file, both names";
  }
}

// A second run while the first holds the board touches nothing and says so.
TEST_P(WindowsProgramTest, ASecondRunFindsTheBoardBusy) {
  const DemoBoard board(kLargerBoard);
  const WindowsProgram windows = program();
  // Held, so the first run still holds the board when the second starts.
  std::map<std::string, std::string> held = windows.environment;
  held.emplace("KELVATO_HOLD", "1");
  std::unique_ptr<Started> first = board.start(windows.file, held);
  ASSERT_TRUE(first->waitForOutput(kFirstProgressLine)) << first->output() << first->errors();
  const Result second = board.run(windows.file, windows.environment);
  EXPECT_EQ(second.status, 4) << second.output << second.errors;
  EXPECT_TRUE(contains(second.output, "another run is working on this board; nothing was touched"))
      << second.output;
  EXPECT_EQ(first->finish(), 0) << first->output() << first->errors();
}

INSTANTIATE_TEST_SUITE_P(Programs, WindowsProgramTest,
                         ::testing::Values(std::string("kelvato2.exe"),
                                           std::string("kelvato1.exe")),
                         programName);

/// kelvato1.exe copied into a folder of its own, with no DLL on PATH: only
/// what lies in the current directory (the board's) or beside the program.
class WindowsLoaderTest : public ::testing::Test {
 protected:
  WindowsLoaderTest() {
    fs::copy_file(kWindowsPrograms / "kelvato1.exe", programs_.root() / "kelvato1.exe");
  }
  std::string kelvato1() const { return (programs_.root() / "kelvato1.exe").string(); }
  Result runKelvato1() const { return board_.run(kelvato1(), {{"WINEPATH", ""}}); }
  void place(const fs::path& dll, std::uintmax_t keepBytes = 0) const {
    const fs::path into = board_.root() / "kelvato-rt.dll";
    fs::copy_file(dll, into, fs::copy_options::overwrite_existing);
    if (keepBytes != 0) fs::resize_file(into, keepBytes);
  }
  /// `program` under wine with `arguments` alone, from the board's folder.
  Result ask(const std::string& program, const std::string& argument) const {
    Started started({kWineRun, program, argument}, {{"WINEPATH", ""}}, board_.root());
    return DemoBoard::finished(started);
  }

  Scratch programs_;
  DemoBoard board_{kSmallBoard};
};

TEST_F(WindowsLoaderTest, TheDllInTheCurrentDirectory) {
  place(kWindowsPrograms / "kelvato-rt.dll");
  const Result result = runKelvato1();
  EXPECT_EQ(result.status, 0) << result.errors;
  EXPECT_TRUE(contains(result.output, "Total file areas      :   8 ")) << result.output;
}

// As the zip is unpacked, and as a scheduled task starts it in the board's
// folder: the DLL beside the program serves.
TEST_F(WindowsLoaderTest, TheDllBesideTheProgramServesARunInTheBoardsFolder) {
  fs::copy_file(kWindowsPrograms / "kelvato-rt.dll", programs_.root() / "kelvato-rt.dll");
  const Result result = runKelvato1();
  EXPECT_EQ(result.status, 0) << result.errors;
  EXPECT_TRUE(contains(result.output, "Total file areas      :   8 ")) << result.output;
}

TEST_F(WindowsLoaderTest, NoDllIsStatus1AndNothingOnTheConsole) {
  const Result result = runKelvato1();
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.output, "");
  EXPECT_TRUE(contains(result.errors,
                       "kelvato-rt.dll not loaded: not found in the current "
                       "directory, "))
      << result.errors;
  EXPECT_TRUE(contains(result.errors, ", " + windowsPath(programs_.root()) + "\r\n"))
      << result.errors;
}

TEST_F(WindowsLoaderTest, UsageAndVersionNeedNoDll) {
  for (const char* request : {"--help", "/?", "--version"}) {
    const Result alone = ask(kelvato1(), request);
    std::string expected = ask((kWindowsPrograms / "kelvato2.exe").string(), request).output;
    for (std::size_t at; (at = expected.find("kelvato2")) != std::string::npos;) {
      expected.replace(at, 8, "kelvato1");
    }
    EXPECT_EQ(alone.status, 0) << request << alone.errors;
    EXPECT_EQ(alone.output, expected) << request;
  }
}

// Wine gives a file that anyone may write on Linux an access list that
// lets Everyone change it: such a DLL is refused before it is loaded.
TEST_F(WindowsLoaderTest, ADllThatEveryoneMayChangeIsRefused) {
  place(kWindowsPrograms / "kelvato-rt.dll");
  fs::permissions(board_.root() / "kelvato-rt.dll", fs::perms::all & ~fs::perms::others_exec &
                                                        ~fs::perms::group_exec &
                                                        ~fs::perms::owner_exec);
  const Result result = runKelvato1();
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.output, "");
  EXPECT_TRUE(contains(result.errors, ".\\kelvato-rt.dll: the file may be changed by Everyone"))
      << result.errors;
}

TEST_F(WindowsLoaderTest, ADllCutShortIsRefusedWithItsReason) {
  place(kWindowsPrograms / "kelvato-rt.dll", 64 * 1024);
  const Result result = runKelvato1();
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.output, "");
  EXPECT_TRUE(contains(result.errors, "cut short")) << result.errors;
}

TEST_F(WindowsLoaderTest, ADllOfAnotherAbiIsRefusedNamingBothVersions) {
  place(kWindowsPrograms / "wrong-abi" / "kelvato-rt.dll");
  const Result result = runKelvato1();
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.output, "");
  EXPECT_TRUE(contains(result.errors, "ABI version 1, this program needs 8 or later"))
      << result.errors;
}

TEST_F(WindowsLoaderTest, SomethingThatIsNoDllIsRefused) {
  std::ofstream(board_.root() / "kelvato-rt.dll") << "not a library\r\n";
  const Result result = runKelvato1();
  EXPECT_EQ(result.status, 1);
  EXPECT_TRUE(contains(result.errors, "not a PE file")) << result.errors;
}

}  // namespace
}  // namespace kelvato::windows_e2e
