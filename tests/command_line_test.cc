// The built programs asked with options: a dry run over a real board, and
// words meant as options, each leaving every file of the board exactly as
// it was, down to its inode and modification time.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <tuple>

#include "board_files.h"
#include "program_run.h"
#include "scratch_board.h"

namespace kelvato::e2e {
namespace {

namespace fs = std::filesystem;

const std::string kPath = std::string(KELVATO_RT_DIR) + ":/usr/bin:/bin";
constexpr std::string_view kNothingWritten = "dry run: nothing was written;";

/// One entry of a directory tree as the file system has it.
struct Entry {
  mode_t mode;
  ino_t inode;
  off_t size;
  std::int64_t modifiedNanos;
  std::string bytes;  // of a regular file
  friend bool operator==(const Entry&, const Entry&) = default;
};

/// Every entry under `root` (directories too), by its relative path.
std::map<std::string, Entry> tree(const fs::path& root) {
  std::map<std::string, Entry> entries;
  for (const auto& item : fs::recursive_directory_iterator(root)) {
    struct stat status {};
    if (lstat(item.path().c_str(), &status) != 0) throw std::runtime_error("lstat failed");
    Entry entry{status.st_mode, status.st_ino, status.st_size,
                status.st_mtim.tv_sec * 1'000'000'000LL + status.st_mtim.tv_nsec, ""};
    if (S_ISREG(status.st_mode)) entry.bytes = slurp(item.path());
    entries.emplace(fs::relative(item.path(), root).string(), std::move(entry));
  }
  return entries;
}

/// The paths where two trees differ, for a message that says where.
std::string differences(const std::map<std::string, Entry>& before,
                        const std::map<std::string, Entry>& after) {
  std::string text;
  for (const auto& [path, entry] : before) {
    auto now = after.find(path);
    if (now == after.end()) {
      text += " gone: " + path;
    } else if (!(now->second == entry)) {
      text += " changed: " + path;
    }
  }
  for (const auto& [path, entry] : after) {
    if (!before.count(path)) text += " new: " + path;
  }
  return text;
}

// The one file a dry run makes, where no run has made it yet: the board's
// lock file, which holds nothing and is never changed after.

/// `text` with every `root` in it written "ROOT", so two boards' reasons compare.
std::string withRoot(std::string text, const fs::path& root) {
  const std::string path = root.string();
  for (std::size_t at; (at = text.find(path)) != std::string::npos;)
    text.replace(at, path.size(), "ROOT");
  return text;
}

std::string withoutLinesHolding(const std::string& text, std::string_view part) {
  std::string kept;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    if (line.find(part) == std::string::npos) kept += line + "\n";
  }
  return kept;
}

/// A demo board (eight areas: a display list, a missing list, ...), with
/// `entries` entries in each list.
class DemoBoard {
 public:
  explicit DemoBoard(int entries = 40) {
    const std::string command = std::string(DEMO_BOARD_PATH) + " " + board_.root().string() +
                                " --areas 8 --entries " + std::to_string(entries) +
                                " --seed 5 >/dev/null";
    if (std::system(command.c_str()) != 0) throw std::runtime_error("no demo board");
  }

  ProgramResult run(const std::string& program, std::vector<std::string> arguments,
                    std::map<std::string, std::string> extra = {}) const {
    ProgramRun how;
    how.program = program;
    how.arguments = std::move(arguments);
    how.environment = {
        {"SFPATH", "C:\\SF"}, {"KELVATO_DRIVE_C", board_.root().string()}, {"PATH", kPath}};
    how.environment.merge(extra);
    how.directory = board_.root().string();
    return runProgram(how);
  }
  const fs::path& root() const { return board_.root(); }

 private:
  ScratchBoard board_;
};

class CommandLineTest : public ::testing::TestWithParam<std::string> {};

// Lists of about 100 KB, past the 64 KiB a dry run holds of a copy in memory.
constexpr int kLongLists = 1500;

// Over a board never run on, then over the same board once a run has
// rewritten it: the dry run shows what the run shows, ends as it ends, and
// every file keeps its bytes, inode and date, with nothing added, not even
// the board's lock file on a board no run has locked yet. Its copies of
// the lists are files without a name in TMPDIR, none left after.
TEST_P(CommandLineTest, ADryRunLeavesEveryFileAsItWas) {
  const DemoBoard board(kLongLists);
  const DemoBoard twin(kLongLists);  // made alike, for the run the dry run stands for
  const support::ScratchDirectory tmpdir;
  // A list with a second link is rewritten in place by a run.
  for (const DemoBoard* each : {&board, &twin}) {
    fs::create_hard_link(each->root() / "FILES/AREA002/SFFILES.BBS", each->root() / "linked");
  }
  for (int round = 1; round <= 2; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const auto before = tree(board.root());
    const ProgramResult dry =
        board.run(GetParam(), {"--dry-run", "My", "board"}, {{"TMPDIR", tmpdir.path()}});
    EXPECT_EQ(differences(before, tree(board.root())), "");
    EXPECT_TRUE(fs::is_empty(tmpdir.root()));
    const ProgramResult real = twin.run(GetParam(), {"My", "board"});
    ASSERT_EQ(real.status, 0) << real.errors;
    EXPECT_EQ(dry.status, real.status) << dry.errors;
    EXPECT_EQ(dry.output, real.output);
    // Only writing finds out that a list goes in place: that line is the run's alone.
    const std::string told = withRoot(dry.errors, board.root());
    const std::string realTold = withoutLinesHolding(withRoot(real.errors, twin.root()),
                                                     "written in place: it has other hard links");
    ASSERT_TRUE(told.starts_with(realTold)) << told << "\nnot after\n" << realTold;
    EXPECT_NE(told.substr(realTold.size()).find(kNothingWritten), std::string::npos) << told;
    // The board catches up with its twin for the second round.
    ASSERT_EQ(board.run(GetParam(), {"My", "board"}).status, 0);
  }
}

// Where no scratch file can be made for a copy, the dry run ends as a run
// that cannot write a backup ends, and the reason names the scratch file's
// directory.
TEST_P(CommandLineTest, ADryRunWithoutRoomForItsCopiesFailsAsTheRunWould) {
  const DemoBoard board(kLongLists);
  const support::ScratchDirectory tmpdir;
  const std::string missing = tmpdir / "missing";
  const auto before = tree(board.root());
  const ProgramResult dry =
      board.run(GetParam(), {"--dry-run", "My", "board"}, {{"TMPDIR", missing}});
  EXPECT_EQ(dry.status, 3) << dry.errors;
  EXPECT_NE(dry.output.find("A critical ERROR has occured."), std::string::npos) << dry.output;
  EXPECT_NE(
      dry.errors.find(": a scratch file in " + missing + ": create: No such file or directory\n"),
      std::string::npos)
      << dry.errors;
  EXPECT_NE(dry.errors.find(kNothingWritten), std::string::npos) << dry.errors;
  EXPECT_EQ(differences(before, tree(board.root())), "");
}

// Each with its status; none touches the board, and only the usage and the
// version are shown.
TEST_P(CommandLineTest, WordsMeantAsOptionsTouchNothing) {
  using Case = std::tuple<std::vector<std::string>, std::map<std::string, std::string>, int>;
  const Case cases[] = {
      {{"--FUNKY--"}, {}, 64},
      {{"-x", "My", "board"}, {}, 64},
      {{"--dry-run", "--verbose"}, {}, 64},
      {{"-dry-run", "My", "board"}, {}, 64},  // one dash: meant as an option all the same
      {{"-help"}, {}, 64},
      {{"-version"}, {}, 64},
      {{std::string(73, 'T')}, {}, 64},  // longer than the header can centre
      {{"-n", std::string(36, 'T'), std::string(36, 'T')}, {}, 64},
      {{"My", "board"}, {{"KELVATO_HOLD", "yes"}}, 64},
      {{"--help"}, {}, 0},
      {{"-?"}, {}, 0},
      {{"--version"}, {}, 0},
  };
  const DemoBoard board;
  const auto before = tree(board.root());
  for (const auto& [arguments, environment, status] : cases) {
    SCOPED_TRACE(arguments[0]);
    const ProgramResult result = board.run(GetParam(), arguments, environment);
    EXPECT_EQ(result.status, status) << result.errors;
    if (status == 64) {
      EXPECT_EQ(result.output, "");
      EXPECT_EQ(result.errors.find('\n'), result.errors.size() - 1)
          << "one line: " << result.errors;
      EXPECT_NE(result.errors.find("; usage: "), std::string::npos) << result.errors;
      const std::string& first = arguments[0];
      if (first == "-dry-run" || first == "-help" || first == "-version") {
        EXPECT_NE(
            result.errors.find("unknown option \"" + first + "\" (did you mean -" + first + "?)"),
            std::string::npos)
            << result.errors;
      }
      if (first.starts_with("TTT") || first == "-n") {
        EXPECT_NE(result.errors.find(": a title of 73 characters is longer than the header can "
                                     "centre (72 at most); "),
                  std::string::npos)
            << result.errors;
      }
    } else {
      EXPECT_NE(result.output, "");
      EXPECT_EQ(result.errors, "");
    }
  }
  EXPECT_EQ(differences(before, tree(board.root())), "");
}

INSTANTIATE_TEST_SUITE_P(Programs, CommandLineTest,
                         ::testing::Values(std::string(KELVATO1_PATH), std::string(KELVATO2_PATH)),
                         [](const auto& param) {
                           return std::filesystem::path(param.param).filename().string();
                         });

}  // namespace
}  // namespace kelvato::e2e
