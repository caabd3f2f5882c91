// kelvato1's search for its run-time support module.
#include <fcntl.h>
#include <poll.h>
#include <pwd.h>
#include <unistd.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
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
      EXPECT_NE(result.errors.find("ABI version 1, this program needs 8 or later"),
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
/// an ordinary user's as well.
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
  const bool root = runner.uid == 0 && runner.name != "self";
  how.environment = {{"PATH", path},
                     {"PLANTED_MODULE_MARK", mark.string()},
                     {"KELVATO_RUN_AS", root ? runner.name : ""}};
  how.directory = directory.string();
  how.program = KELVATO1_PATH;
  if (runner.uid != geteuid()) {
    how.userId = runner.uid;
    how.groupId = runner.gid;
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
  fs::path markFor(const std::string& name) const { return marks_ / name; }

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
       "in a directory writable by its group or by others (mode 0777)"},
      {"in a directory on PATH that anyone may write",
       {false, 0777, Owner::kRunner, 0644, Owner::kRunner},
       "in a directory writable by its group or by others (mode 0777)"},
      {"in a directory on PATH that its group may write",
       {false, 0775, Owner::kRunner, 0644, Owner::kRunner},
       "in a directory writable by its group or by others (mode 0775)"},
      {"in a sticky directory of the runner's on PATH, which anyone may write",
       {false, 01777, Owner::kRunner, 0644, Owner::kRunner},
       "in a directory writable by its group or by others (mode 1777)"},
      {"group-writable, on PATH",
       {false, 0755, Owner::kRunner, 0664, Owner::kRunner},
       "writable by its group or by others (mode 0664)"},
      {"in another user's directory on PATH",
       {false, 0755, Owner::kOther, 0644, Owner::kRunner},
       "in a directory owned by another user (uid 4242), neither root nor the user running this "
       "program"},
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
                               Place{false, 0700, Owner::kRunner, 0444, Owner::kRunner}}) {
      const std::string name = runner.name + (place.currentDirectory ? "-here" : "-on-path");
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

// --- A board of an ordinary user's ------------------------------------------

// The board belongs to an ordinary user; root's nightly job runs kelvato1 in
// the board's directory, and so may a bystander, another ordinary user.
constexpr uid_t kBoardOwner = 65534;  // nobody
constexpr gid_t kBoardGroup = 65534;
constexpr uid_t kBystander = 1234;

/// The lines of standard error that are the loader's.
std::string loaderLines(const std::string& errors) {
  std::istringstream lines(errors);
  std::string kept;
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("kelvato1: skipping ", 0) == 0 || line.rfind(kNotLoaded, 0) == 0) {
      kept += line + "\n";
    }
  }
  return kept;
}

/// The first directory from `directory` up to `/` that someone but root
/// could change (its owner another user, or its group or others allowed
/// to write it); empty when there is none.
std::string untrustedAncestor(fs::path directory) {
  for (;; directory = directory.parent_path()) {
    struct stat info {};
    if (::stat(directory.c_str(), &info) != 0 || info.st_uid != 0 ||
        (info.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
      return directory.string();
    }
    if (directory == directory.root_path()) return {};
  }
}

/// A directory that only root could have changed, all the way up to `/`,
/// for what links lead to: made in the build tree beside this test program
/// (a scratch directory lies in /tmp, which anyone may write), or else, for
/// a build tree in such a place (a clone in /tmp), in /run or in / itself;
/// removed afterwards. Nothing is made when none is such a place.
class TrustedTree {
 public:
  TrustedTree() {
    const fs::path here = fs::canonical("/proc/self/exe").parent_path();
    for (const fs::path& place : {here, fs::path("/run"), fs::path("/")}) {
      const std::string untrusted = untrustedAncestor(place);
      if (untrusted_.empty()) untrusted_ = untrusted;
      if (!untrusted.empty()) continue;
      std::string pattern = (place / "kelvato-loader-links-XXXXXX").string();
      if (mkdtemp(pattern.data()) == nullptr) continue;
      root_ = pattern;
      untrusted_.clear();
      setOwnerAndMode(root_, 0, 0, 0755);
      return;
    }
  }
  TrustedTree(const TrustedTree&) = delete;
  TrustedTree& operator=(const TrustedTree&) = delete;
  ~TrustedTree() {
    std::error_code ignored;
    if (!root_.empty()) fs::remove_all(root_, ignored);
  }

  const fs::path& root() const { return root_; }
  /// The directory that kept the tree from being made; empty when it was.
  const std::string& untrusted() const { return untrusted_; }

 private:
  fs::path root_;
  std::string untrusted_;
};

/// A link at `at` to `target`, owned by `owner`.
void linkTo(const fs::path& target, const fs::path& at, uid_t owner, gid_t group) {
  fs::create_symlink(target, at);
  if (lchown(at.c_str(), owner, group) != 0) throw std::runtime_error("lchown " + at.string());
}

class BoardOwnersModuleTest : public PlantedModuleTest {
 protected:
  BoardOwnersModuleTest() {
    if (geteuid() != 0) return;
    // The board's directory and file, the owner's; one board holds a link
    // the owner planted, one holds nothing of the module's.
    linked_ = boardOfTheOwner("linked-board");
    plain_ = boardOfTheOwner("plain-board");
    if (!tree_.root().empty()) makeTree(tree_.root());
  }

  fs::path boardOfTheOwner(const std::string& name) {
    const fs::path directory = directoryOf(board.root() / name, kBoardOwner, kBoardGroup, 0755);
    std::ofstream(directory / "SFFAREA.DAT").close();
    setOwnerAndMode(directory / "SFFAREA.DAT", kBoardOwner, kBoardGroup, 0644);
    return directory;
  }

  /// What the links lead to, every directory root's 0755 unless said, and
  /// a directory of links to each.
  void makeTree(const fs::path& t) {
    copyOf(kPlantedModule, directoryOf(t / "libs", 0, 0, 0755) / "libplanted.so", 0, 0, 0644);
    copyOf(kPlantedModule, directoryOf(t / "shared", 0, kBoardGroup, 0775) / "libkelvato-rt.so", 0,
           0, 0644);
    directoryOf(t / "owners", kBoardOwner, kBoardGroup, 0755);
    copyOf(kPlantedModule, directoryOf(t / "owners/inner", 0, 0, 0755) / "libkelvato-rt.so", 0, 0,
           0644);
    copyOf(kModule, directoryOf(t / "real", 0, 0, 0755) / "libkelvato-rt.so", 0, 0, 0644);
    copyOf(kPlantedModule, directoryOf(t / "real-planted", 0, 0, 0755) / "libkelvato-rt.so", 0, 0,
           0644);
    for (const char* target :
         {"libs/libplanted.so", "shared/libkelvato-rt.so", "owners/inner/libkelvato-rt.so",
          "real/libkelvato-rt.so", "real-planted/libkelvato-rt.so"}) {
      const fs::path links =
          directoryOf(t / ("to-" + fs::path(target).begin()->string()), 0, 0, 0755);
      linkTo(t / target, links / "libkelvato-rt.so", 0, 0);
    }
    // The owner's own link, in the board's directory, to a library of root's.
    linkTo(t / "libs/libplanted.so", linked_ / "libkelvato-rt.so", kBoardOwner, kBoardGroup);
  }

  /// kelvato1 run by `runner` in the board's directory (`linked` the one
  /// with the owner's link) with `place` first on PATH, then a whole
  /// module of the runner's; its marks under `name`.
  ProgramResult runInBoard(const Runner& runner, bool linked, const fs::path& place,
                           const std::string& name) {
    const fs::path lib = directoryOf(board.root() / ("lib-" + name), runner.uid, runner.gid, 0755);
    copyOf(kModule, lib / "libkelvato-rt.so", runner.uid, runner.gid, 0644);
    const std::string path = place.empty() ? lib.string() : place.string() + ":" + lib.string();
    return runAs(runner, linked ? linked_ : plain_, path, markFor(name));
  }

  /// Root, and the bystander.
  static std::vector<Runner> rootAndBystander() {
    return {{"root", 0, 0}, {"bystander", kBystander, kBystander}};
  }

  /// Skips the case, saying why, where the links' tree could not be made.
  bool withoutTree() const { return tree_.root().empty(); }
  const TrustedTree& tree() const { return tree_; }

 private:
  TrustedTree tree_;
  fs::path linked_;
  fs::path plain_;
};

// Whatever the board's owner puts in the board's directory, or links to
// from a place on PATH, where someone other than root and the runner could
// have put it or changed its way, is passed over before the dynamic loader
// sees it: the library's initialiser never runs, as root or as a
// bystander, one line says why, and the whole module later on PATH serves.
TEST_F(BoardOwnersModuleTest, NothingTheBoardsOwnerCouldHavePutThereRunsCode) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root, to give the board to an ordinary user";
  if (withoutTree()) GTEST_SKIP() << tree().untrusted() << " may be changed by others";
  const fs::path t = tree().root();
  const std::string others =
      "owned by another user (uid 65534), neither root nor the user running this program";
  const struct {
    const char* what;
    bool inLinkedBoard;  // found as ./libkelvato-rt.so in the board's directory
    fs::path place;      // else in this directory on PATH
    std::string reason;
  } cases[] = {
      {"the owner's link in the board's directory to a library of root's",
       true,
       {},
       "a link in a directory " + others},
      {"a link on PATH to a library of root's of another name", false, t / "to-libs",
       "a link to " + (t / "libs/libplanted.so").string() +
           ", which is not named libkelvato-rt.so"},
      {"a link on PATH into a directory the board's group may write", false, t / "to-shared",
       "a link to " + (t / "shared/libkelvato-rt.so").string() + ": " + (t / "shared").string() +
           " is writable by its group or by others (mode 0775)"},
      {"a link on PATH into a directory below one of the owner's", false, t / "to-owners",
       "a link to " + (t / "owners/inner/libkelvato-rt.so").string() + ": " +
           (t / "owners").string() + " is " + others},
      {"a directory on PATH that the board's group may write (0775 root:bbs)", false, t / "shared",
       "in a directory writable by its group or by others (mode 0775)"},
  };
  for (const Runner& runner : rootAndBystander()) {
    int number = 0;
    for (const auto& c : cases) {
      const std::string name = runner.name + "-board-" + std::to_string(++number);
      const ProgramResult result = runInBoard(runner, c.inLinkedBoard, c.place, name);
      const std::string context = runner.name + ": " + c.what;
      const std::string shown =
          c.inLinkedBoard ? "./libkelvato-rt.so" : (c.place / "libkelvato-rt.so").string();
      EXPECT_FALSE(marked(name)) << context << ": the planted library's initialiser ran";
      EXPECT_EQ(result.status, 0) << context << ": " << result.errors;
      EXPECT_NE(result.output.find("Total file areas      :   0 \n"), std::string::npos) << context;
      EXPECT_EQ(loaderLines(result.errors), "kelvato1: skipping " + shown + ": " + c.reason + "\n")
          << context << ": " << result.errors;
    }
  }
}

// A link that leads, through directories only root could change, to a
// file of the module's name is followed: the whole module serves, and the
// planted one leaves its mark, as the cases above would have shown.
TEST_F(BoardOwnersModuleTest, ALinkThroughTrustedDirectoriesIsFollowed) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root, to give the board to an ordinary user";
  if (withoutTree()) GTEST_SKIP() << tree().untrusted() << " may be changed by others";
  const fs::path t = tree().root();
  for (const Runner& runner : rootAndBystander()) {
    const ProgramResult whole = runInBoard(runner, false, t / "to-real", runner.name + "-whole");
    EXPECT_EQ(whole.status, 0) << runner.name << ": " << whole.errors;
    EXPECT_EQ(loaderLines(whole.errors), "") << runner.name;
    const std::string name = runner.name + "-planted";
    const ProgramResult planted = runInBoard(runner, false, t / "to-real-planted", name);
    EXPECT_TRUE(marked(name)) << runner.name << ": " << planted.errors;
    EXPECT_EQ(loaderLines(planted.errors), "kelvato1: skipping " +
                                               (t / "to-real-planted/libkelvato-rt.so").string() +
                                               ": entry point kelvato_rt_entry missing\n")
        << runner.name;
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
  StartOptions how;
  how.environment = {{"PATH", "/nonexistent"}, {"TERM", "dumb"}};
  how.directory = board.root().string();
  how.terminal = support::TerminalOptions{.input = true};
  StartedProgram program(KELVATO1_PATH, how);
  const int terminal = program.terminal();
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
  EXPECT_EQ(program.wait(), 0);
}

}  // namespace
}  // namespace kelvato::e2e
