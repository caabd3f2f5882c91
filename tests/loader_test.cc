// kelvato1's search for its run-time support module.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

#include "program_run.h"
#include "scratch_board.h"

namespace kelvato::e2e {
namespace {

namespace fs = std::filesystem;

const fs::path kModule = KELVATO_RT_PATH;
const fs::path kWrongAbiModule = WRONG_ABI_MODULE_PATH;

class LoaderTest : public ::testing::Test {
 protected:
  LoaderTest() { board.write("SFFAREA.DAT", ""); }

  ProgramResult run(const std::string& path) {
    ProgramRun how;
    how.program = KELVATO1_PATH;
    how.environment = {{"PATH", path}};
    how.directory = board.root().string();
    return runProgram(how);
  }
  void placeModule(const fs::path& from, const fs::path& directory) {
    fs::create_directories(directory);
    fs::copy_file(from, directory / "libkelvato-rt.so", fs::copy_options::overwrite_existing);
  }

  ScratchBoard board;
};

TEST_F(LoaderTest, ModuleInTheCurrentDirectory) {
  placeModule(kModule, board.root());
  ProgramResult result = run("/nonexistent");
  EXPECT_EQ(result.status, 0) << result.errors;
  EXPECT_NE(result.output.find("Total file areas      :   0 \n"), std::string::npos);
}

TEST_F(LoaderTest, ModuleOnlyInAPathDirectory) {
  placeModule(kModule, board.root() / "lib");
  ProgramResult result = run("/nonexistent:" + (board.root() / "lib").string());
  EXPECT_EQ(result.status, 0) << result.errors;
}

// A damaged module in the current directory (cut short, as by a failed
// copy) is refused before it is loaded, named with its reason, and the
// search goes on to the whole one on PATH. Loading a cut module used to
// die of a bus error.
TEST_F(LoaderTest, AModuleCutShortIsRefusedAndTheSearchGoesOn) {
  std::ifstream whole(kModule, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(whole)),
                          std::istreambuf_iterator<char>());
  placeModule(kModule, board.root() / "lib");
  const std::string path = (board.root() / "lib").string();
  for (std::size_t size : {1000, 5000, 20000}) {
    board.write("libkelvato-rt.so", bytes.substr(0, size));
    ProgramResult withFallback = run(path);
    EXPECT_EQ(withFallback.status, 0) << size << withFallback.errors;
    EXPECT_NE(withFallback.errors.find("kelvato1: skipping ./libkelvato-rt.so: cut short"),
              std::string::npos)
        << size << ": " << withFallback.errors;
    ProgramResult alone = run("/nonexistent");
    EXPECT_EQ(alone.status, 1) << size;
    EXPECT_EQ(alone.output, "") << size;
    EXPECT_NE(alone.errors.find("cut short"), std::string::npos) << size << alone.errors;
  }
}

// Only a regular file is a candidate: a directory or a FIFO of the
// module's name is passed over (a FIFO used to hang the loader).
TEST_F(LoaderTest, ADirectoryOrAFifoOfTheModulesNameIsPassedOver) {
  placeModule(kModule, board.root() / "lib");
  const std::string path = (board.root() / "lib").string();
  fs::create_directory(board.root() / "libkelvato-rt.so");
  ProgramResult past = run(path);
  EXPECT_EQ(past.status, 0) << past.errors;
  fs::remove(board.root() / "libkelvato-rt.so");
  ASSERT_EQ(mkfifo((board.root() / "libkelvato-rt.so").c_str(), 0600), 0);
  past = run(path);
  EXPECT_EQ(past.status, 0) << past.errors;
}

TEST_F(LoaderTest, ModulesThatCannotBeUsedStopWithStatus1AndNoOutput) {
  struct Case {
    const char* what;
    std::string bytes;  // the module file's content; empty = no file at all
  } cases[] = {{"absent", ""},
               {"not a module", "this is not a shared object"},
               {"another ABI version", "wrong-abi"}};
  for (const Case& c : cases) {
    fs::remove(board.root() / "libkelvato-rt.so");
    if (c.bytes == "wrong-abi") {
      placeModule(kWrongAbiModule, board.root());
    } else if (!c.bytes.empty()) {
      board.write("libkelvato-rt.so", c.bytes);
    }
    ProgramResult result = run("/nonexistent");
    EXPECT_EQ(result.status, 1) << c.what;
    EXPECT_EQ(result.output, "") << c.what;
    EXPECT_NE(result.errors.find("libkelvato-rt.so"), std::string::npos) << c.what;
    if (c.bytes == "wrong-abi") {
      EXPECT_NE(result.errors.find("ABI version 1, this program needs 5 or later"),
                std::string::npos)
          << result.errors;
    }
  }
}

/// Reads from the pseudo-terminal until `text` has been seen or it closes.
bool readUntil(int terminal, std::string& seen, const std::string& text) {
  char buffer[512];
  while (seen.find(text) == std::string::npos) {
    pollfd ready{terminal, POLLIN, 0};
    if (poll(&ready, 1, 20000) <= 0) return false;
    ssize_t got = read(terminal, buffer, sizeof buffer);
    if (got <= 0) return false;
    seen.append(buffer, static_cast<std::size_t>(got));
  }
  return true;
}

TEST_F(LoaderTest, AsksOnTheTerminalUntilTheDirectoryHoldsTheModule) {
  placeModule(kModule, board.root() / "lib");
  int terminal = -1;
  pid_t child = forkpty(&terminal, nullptr, nullptr, nullptr);
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (chdir(board.root().c_str()) != 0) _exit(126);
    char* argv[] = {const_cast<char*>(KELVATO1_PATH), nullptr};
    char* envp[] = {const_cast<char*>("PATH=/nonexistent"), const_cast<char*>("TERM=dumb"),
                    nullptr};
    execve(KELVATO1_PATH, argv, envp);
    _exit(127);
  }
  std::string seen;
  ASSERT_TRUE(readUntil(terminal, seen, "Directory that holds it: ")) << seen;
  const std::string wrong = (board.root() / "nowhere").string() + "\n";
  ASSERT_EQ(write(terminal, wrong.data(), wrong.size()), static_cast<ssize_t>(wrong.size()));
  seen.clear();
  ASSERT_TRUE(readUntil(terminal, seen, "Directory that holds it: ")) << seen;
  const std::string right = (board.root() / "lib").string() + "\n";
  ASSERT_EQ(write(terminal, right.data(), right.size()), static_cast<ssize_t>(right.size()));
  EXPECT_TRUE(readUntil(terminal, seen, "Total file areas")) << seen;
  readUntil(terminal, seen, "\x04never");  // drain to the end
  int status = 0;
  waitpid(child, &status, 0);
  close(terminal);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

}  // namespace
}  // namespace kelvato::e2e
