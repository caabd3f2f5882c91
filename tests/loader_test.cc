// kelvato1's search for its run-time support module.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <vector>

#include <gtest/gtest.h>

#include "program_run.h"
#include "scratch_board.h"

namespace kelvato::e2e {
namespace {

namespace fs = std::filesystem;

const fs::path kModule = KELVATO_RT_PATH;
const fs::path kWrongAbiModule = WRONG_ABI_MODULE_PATH;
const fs::path kPlantedModule = PLANTED_MODULE_PATH;
const std::string kNotLoaded = "kelvato1: run-time support libkelvato-rt.so not loaded: ";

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
      EXPECT_NE(result.errors.find("ABI version 1, this program needs 7 or later"),
                std::string::npos)
          << result.errors;
    }
  }
}

// Asking what the program is needs no module: the same answer as kelvato2's,
// with none in the current directory, on PATH or where it was installed.
TEST_F(LoaderTest, UsageAndVersionNeedNoModule) {
  for (const char* request : {"--help", "-h", "/?", "--version"}) {
    ProgramRun how;
    how.program = KELVATO1_PATH;
    how.arguments = {request};
    how.environment = {{"PATH", "/nonexistent"}};
    how.directory = board.root().string();
    const ProgramResult alone = runProgram(how);
    how.program = KELVATO2_PATH;
    std::string expected = runProgram(how).output;
    for (std::size_t at; (at = expected.find("kelvato2")) != std::string::npos;) {
      expected.replace(at, 8, "kelvato1");
    }
    EXPECT_EQ(alone.status, 0) << request << alone.errors;
    EXPECT_EQ(alone.output, expected) << request;
    EXPECT_EQ(alone.errors, "") << request;
  }
}

TEST_F(LoaderTest, NotFoundNamesEveryPlaceTried) {
  ProgramResult result = run(":/nonexistent::/usr/bin:");
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.output, "");
  // Then where it was installed from, beside the program's own directory.
  EXPECT_EQ(result.errors.rfind(kNotLoaded + "not found in the current directory, /nonexistent, "
                                             "/usr/bin, /",
                                0),
            0u)
      << result.errors;
  EXPECT_EQ(std::count(result.errors.begin(), result.errors.end(), '\n'), 1) << result.errors;
}

/// Whose rights a run has: the test's own and, when the test runs as root,
/// an ordinary user's as well, switched to with setpriv.
struct Runner {
  std::string name;
  uid_t uid;
  gid_t gid;
};

std::vector<Runner> runners() {
  if (geteuid() != 0) return {{"self", geteuid(), getegid()}};
  const passwd* nobody = getpwnam("nobody");
  if (nobody == nullptr) throw std::runtime_error("no user nobody to run as");
  return {{"root", 0, 0}, {"nobody", nobody->pw_uid, nobody->pw_gid}};
}

// Another user, who planted a file; only root can give one to them.
constexpr uid_t kStranger = 4242;

void setOwnerAndMode(const fs::path& path, uid_t owner, gid_t group, mode_t mode) {
  if (chown(path.c_str(), owner, group) != 0 || chmod(path.c_str(), mode) != 0) {
    throw std::runtime_error("cannot set the owner and mode of " + path.string());
  }
}

/// A directory made with that owner and mode.
fs::path directoryOf(const fs::path& path, uid_t owner, gid_t group, mode_t mode) {
  fs::create_directories(path);
  setOwnerAndMode(path, owner, group, mode);
  return path;
}

/// A copy of `from` at `to` with that owner and mode.
void copyOf(const fs::path& from, const fs::path& to, uid_t owner, gid_t group, mode_t mode) {
  fs::copy_file(from, to, fs::copy_options::overwrite_existing);
  setOwnerAndMode(to, owner, group, mode);
}

/// kelvato1 started as `runner` in `directory`, PATH as given; a module
/// that gets loaded leaves its mark in `mark`.
ProgramResult runAs(const Runner& runner, const fs::path& directory, const std::string& path,
                    const fs::path& mark) {
  ProgramRun how;
  // The board is only there to be run over: a run of root's in a directory
  // anyone may write would ask whose rights to take, so it is told.
  how.environment = {{"PATH", path},
                     {"PLANTED_MODULE_MARK", mark.string()},
                     {"KELVATO_RUN_AS", runner.name == "self" ? "" : runner.name}};
  how.directory = directory.string();
  how.program = KELVATO1_PATH;
  if (runner.uid != geteuid()) {
    how.program = "/usr/bin/setpriv";
    how.arguments = {"--reuid=" + std::to_string(runner.uid),
                     "--regid=" + std::to_string(runner.gid), "--clear-groups", "--",
                     KELVATO1_PATH};
  }
  return runProgram(how);
}

/// Where a run looks for the module: a place the test plants it in, with
/// the owner and mode of the case, and a whole module later on PATH; the
/// marks of the planted module's initialiser go to marks/.
class PlantedModuleTest : public ::testing::Test {
 protected:
  enum class Owner { kRunner, kOther };
  struct Place {
    bool currentDirectory;  // else a directory on PATH
    mode_t directoryMode;
    Owner directoryOwner;
    mode_t fileMode;
    Owner fileOwner;
  };

  PlantedModuleTest() {
    // Every runner may pass through; each leaves its marks in a sticky
    // directory all may write.
    setOwnerAndMode(board.root(), 0, 0, 0755);
    marks_ = directoryOf(board.root() / "marks", 0, 0, 01777);
  }

  /// Plants the module at `place` for `runner` and runs kelvato1 there,
  /// with empty entries in PATH as well; the path shown for the planted
  /// module comes back in `planted`.
  ProgramResult plantAndRun(const Runner& runner, const Place& place, const std::string& name,
                            std::string& planted) {
    const auto uid = [&](Owner owner) { return owner == Owner::kRunner ? runner.uid : kStranger; };
    const fs::path base = directoryOf(board.root() / name, runner.uid, runner.gid, 0755);
    const fs::path plant =
        directoryOf(base / "plant", uid(place.directoryOwner), runner.gid, place.directoryMode);
    copyOf(kPlantedModule, plant / "libkelvato-rt.so", uid(place.fileOwner), runner.gid,
           place.fileMode);
    const fs::path lib = directoryOf(base / "lib", runner.uid, runner.gid, 0755);
    copyOf(kModule, lib / "libkelvato-rt.so", runner.uid, runner.gid, 0644);
    const fs::path start =
        place.currentDirectory ? plant : directoryOf(base / "board", runner.uid, runner.gid, 0755);
    std::ofstream(start / "SFFAREA.DAT").close();
    setOwnerAndMode(start / "SFFAREA.DAT", runner.uid, runner.gid, 0644);
    planted = place.currentDirectory ? "./libkelvato-rt.so" : (plant / "libkelvato-rt.so").string();
    const std::string path =
        place.currentDirectory ? "::" + lib.string() : ":" + plant.string() + "::" + lib.string();
    return runAs(runner, start, path, marks_ / name);
  }

  bool marked(const std::string& name) const { return fs::exists(marks_ / name); }

  ScratchBoard board;

 private:
  fs::path marks_;
};

// A module that someone other than root and the runner could have written
// or swapped is passed over before the dynamic loader sees it: its
// initialiser never runs, as root or as an ordinary user; the reason is on
// standard error, once (PATH's empty entries are not the current directory
// again), and the whole module later on PATH serves.
TEST_F(PlantedModuleTest, APlantedModuleRunsNoCodeAndTheSearchGoesOn) {
  const struct {
    const char* what;
    Place place;
    std::string reason;
  } cases[] = {
      {"another user's, in the current directory",
       {true, 0755, Owner::kRunner, 0644, Owner::kOther},
       "owned by another user (uid 4242), neither root nor the user running this program"},
      {"in a current directory that anyone may write (an upload directory)",
       {true, 0777, Owner::kRunner, 0644, Owner::kRunner},
       "in a directory that others may write (mode 0777)"},
      {"in a directory on PATH that anyone may write",
       {false, 0777, Owner::kRunner, 0644, Owner::kRunner},
       "in a directory that others may write (mode 0777)"},
      {"group-writable, on PATH",
       {false, 0755, Owner::kRunner, 0664, Owner::kRunner},
       "writable by its group or by others (mode 0664)"},
      {"in another user's sticky directory on PATH",
       {false, 01777, Owner::kOther, 0644, Owner::kRunner},
       "in a sticky directory that others may write, owned by another user (uid 4242)"},
  };
  for (const Runner& runner : runners()) {
    int number = 0;
    for (const auto& c : cases) {
      const bool needsStranger =
          c.place.fileOwner == Owner::kOther || c.place.directoryOwner == Owner::kOther;
      // Only root can give a file to another user; CI runs as root.
      if (needsStranger && geteuid() != 0) continue;
      const std::string name = runner.name + "-" + std::to_string(++number);
      std::string planted;
      const ProgramResult result = plantAndRun(runner, c.place, name, planted);
      const std::string context = runner.name + ": " + c.what;
      EXPECT_FALSE(marked(name)) << context << ": the planted module's initialiser ran";
      EXPECT_EQ(result.status, 0) << context << ": " << result.errors;
      EXPECT_NE(result.output.find("Total file areas      :   0 \n"), std::string::npos) << context;
      EXPECT_EQ(result.errors, "kelvato1: skipping " + planted + ": " + c.reason + "\n") << context;
    }
  }
}

// The same planted module where nobody else could have put it is loaded,
// and leaves its mark: the cases above would have shown it running.
TEST_F(PlantedModuleTest, TheMarkIsLeftWhenTheModuleIsLoaded) {
  for (const Runner& runner : runners()) {
    for (const Place& place : {Place{true, 0755, Owner::kRunner, 0644, Owner::kRunner},
                               Place{false, 01777, Owner::kRunner, 0644, Owner::kRunner}}) {
      const std::string name = runner.name + (place.currentDirectory ? "-here" : "-sticky");
      std::string planted;
      const ProgramResult result = plantAndRun(runner, place, name, planted);
      EXPECT_TRUE(marked(name)) << name << ": " << result.errors;
      EXPECT_EQ(result.status, 0) << name << ": " << result.errors;
      EXPECT_EQ(result.errors,
                "kelvato1: skipping " + planted + ": entry point kelvato_rt_entry missing\n")
          << name;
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
