// The demo board generator's command line: its usage, the command lines it
// refuses, and a board made where it was asked to.
#include <gtest/gtest.h>

#include <filesystem>

#include "program_run.h"
#include "scratch_board.h"

namespace kelvato::e2e {
namespace {

namespace fs = std::filesystem;

// Each test runs the built generator as a separate program and judges it by its exit status, its
// two output streams and the files it leaves. The fixture is built anew for each test, so no test
// sees another's board, but runs within one test share the same scratch directory.
class DemoBoardTest : public ::testing::Test {
 protected:
  ProgramResult run(std::vector<std::string> arguments) {
    ProgramRun how;
    how.program = DEMO_BOARD_PATH;
    how.arguments = std::move(arguments);
    // A relative ROOT such as "board" lands in the scratch directory, which is what lets
    // scratchIsEmpty() notice a board that should not have been made.
    how.directory = scratch.root().string();
    return runProgram(how);
  }
  bool scratchIsEmpty() const { return fs::is_empty(scratch.root()); }

  ScratchBoard scratch;
};

TEST_F(DemoBoardTest, HelpPrintsTheUsageAndMakesNothing) {
  for (const char* help : {"--help", "-h"}) {
    const ProgramResult result = run({help});
    EXPECT_EQ(result.status, 0) << help << result.errors;
    // rfind with position 0 can match only at the very start, so this is a prefix test; the rest
    // of the usage is left unchecked.
    EXPECT_EQ(result.output.rfind("Usage: kelvato-demo-board ", 0), 0u) << result.output;
    EXPECT_EQ(result.errors, "") << help;
    EXPECT_TRUE(scratchIsEmpty()) << help << ": a board was made";
  }
}

TEST_F(DemoBoardTest, WrongCommandLinesAreRefusedWithTheReason) {
  struct Case {
    std::vector<std::string> arguments;
    std::string reason;
  } cases[] = {
      {{}, "missing ROOT"},
      {{"--areas", "3"}, "missing ROOT"},
      {{"--bogus", "board"}, "unknown option --bogus"},
      {{"board", "--areas"}, "--areas needs a number"},
      {{"board", "--entries", "many"}, "--entries takes a whole number"},
      {{"board", "--seed", "-1"}, "--seed takes a whole number"},
      {{"board", "other"}, "more than one ROOT"},
  };
  // The cases share one scratch directory, so a board made by one of them would fail the emptiness
  // check of those after it too.
  for (const Case& c : cases) {
    const ProgramResult result = run(c.arguments);
    const std::string shown = testing::PrintToString(c.arguments);
    EXPECT_EQ(result.status, 2) << shown;
    EXPECT_EQ(result.output, "") << shown;
    EXPECT_EQ(result.errors.rfind("kelvato-demo-board: " + c.reason, 0), 0u)
        << shown << ": " << result.errors;
    EXPECT_TRUE(scratchIsEmpty()) << shown << ": a board was made";
  }
}

TEST_F(DemoBoardTest, ABoardUnderTheRootGivenOptionsAnywhere) {
  // In the second case "--" ends the options, so "--help" is the board's directory and not a
  // request for the usage.
  for (const auto& [arguments, root] :
       {std::pair<std::vector<std::string>, std::string>{{"--areas", "2", "board"}, "board"},
        {{"--areas", "2", "--", "--help"}, "--help"}}) {
    const ProgramResult result = run(arguments);
    ASSERT_EQ(result.status, 0) << root << result.errors;
    // One 256-byte record for each area: 2 areas give 512 bytes.
    EXPECT_EQ(fs::file_size(scratch.root() / root / "SF" / "SFFAREA.DAT"), 2u * 256) << root;
    EXPECT_TRUE(fs::exists(scratch.root() / root / "FILES" / "AREA001" / "SFFILES.BBS")) << root;
    EXPECT_EQ(result.output,
              "KELVATO_DRIVE_C=" + (scratch.root() / root).string() + "\nSFPATH=C:\\SF\n");
  }
}

// Past 9,999 areas the folders still have DOS names, eight characters at
// most, so each area's path leads to its own folder.
TEST_F(DemoBoardTest, EveryFolderHasADosNameOfItsOwn) {
  const ProgramResult result = run({"--areas", "10001", "--entries", "1", "board"});
  ASSERT_EQ(result.status, 0) << result.errors;
  // These straddle the change of pattern: AREA9999 fills all eight characters, AREA10000 would
  // need nine, so area 10000 is A0010000.
  for (const char* folder : {"AREA001", "AREA9999", "A0010000", "A0010001"}) {
    EXPECT_TRUE(fs::exists(scratch.root() / "board/FILES" / folder / "SFFILES.BBS")) << folder;
  }
  for (const fs::directory_entry& entry : fs::directory_iterator(scratch.root() / "board/FILES")) {
    EXPECT_LE(entry.path().filename().string().size(), 8u) << entry.path();
  }
}

}  // namespace
}  // namespace kelvato::e2e
