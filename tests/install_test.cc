// An installation made by `cmake --install` into a scratch prefix, used as
// a cron job would use it: started from / with PATH=/usr/bin:/bin and only
// the board's environment.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "program_run.h"
#include "scratch_board.h"
#include "test_support/board_text.h"

namespace kelvato::e2e {
namespace {

namespace fs = std::filesystem;

const std::string kModuleDirectory = INSTALL_LIBDIR "/kelvato";
const std::string kNotLoaded = "kelvato1: run-time support libkelvato-rt.so not loaded: ";

class InstalledTest : public ::testing::Test {
 protected:
  InstalledTest() {
    install();
    prefix = fs::canonical(prefix_.root());
  }

  /// `cmake --install` of this build into the prefix; its output.
  std::string install() const {
    ProgramRun install;
    install.program = CMAKE_COMMAND_PATH;
    install.arguments = {"--install", BUILD_DIRECTORY, "--prefix", prefix_.path()};
    const ProgramResult installed = runProgram(install);
    EXPECT_EQ(installed.status, 0) << installed.output << installed.errors;
    return installed.output;
  }

  /// An installed program run from /, with PATH `path` and the board at
  /// `board` as drive C:.
  ProgramResult runFromRoot(const std::string& program, std::vector<std::string> arguments,
                            const fs::path& board = "/nonexistent",
                            const std::string& path = "/usr/bin:/bin") const {
    ProgramRun how;
    how.program = (prefix / "bin" / program).string();
    how.arguments = std::move(arguments);
    how.environment = {{"PATH", path}, {"SFPATH", "C:\\SF"}, {"KELVATO_DRIVE_C", board.string()}};
    how.directory = "/";
    return runProgram(how);
  }

  /// Every file and link under the prefix, relative to it.
  std::set<std::string> installedFiles() const {
    std::set<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(prefix)) {
      if (!entry.is_directory()) files.insert(fs::relative(entry.path(), prefix).string());
    }
    return files;
  }

  ScratchBoard prefix_;
  fs::path prefix;
};

// The programs in bin/ alone, the module in a directory of its own under
// the library directory, the manual; nothing that only the Debian package
// holds.
TEST_F(InstalledTest, TheProgramsInBinTheModuleUnderLib) {
  const std::set<std::string> files = installedFiles();
  std::set<std::string> inBin;
  for (const std::string& file : files) {
    if (file.rfind("bin/", 0) == 0) inBin.insert(file);
    EXPECT_EQ(file.find("lintian"), std::string::npos) << file;
    EXPECT_EQ(file.find("changelog.Debian"), std::string::npos) << file;
    EXPECT_EQ(file.find("systemd"), std::string::npos) << file;
  }
  EXPECT_EQ(inBin, (std::set<std::string>{"bin/kelvato1", "bin/kelvato2"}));
  EXPECT_TRUE(files.count(kModuleDirectory + "/libkelvato-rt.so")) << kModuleDirectory;
  EXPECT_TRUE(files.count("share/man/man1/kelvato.1.gz"));
}

// Wherever the prefix is, kelvato1 finds the module it was installed with.
TEST_F(InstalledTest, KelvatoOneFindsItsModuleFromAnywhere) {
  ScratchBoard board;
  board.write("SF/SFFAREA.DAT", support::areaRecord("Utilities", "C:\\FILES\\"));
  board.write("FILES/SFFILES.BBS", support::crlfLines({support::entryLine("A.ZIP", "1", "A")}));
  for (const char* program : {"kelvato1", "kelvato2"}) {
    const ProgramResult result = runFromRoot(program, {"Nightly"}, board.root());
    EXPECT_EQ(result.status, 0) << program << ": " << result.errors;
    EXPECT_EQ(result.errors, "") << program;
    EXPECT_NE(result.output.find("Total file areas      :   1 \n"), std::string::npos) << program;
    EXPECT_NE(board.read("FILES/SFFILES.BBS").find("NIGHTLY"), std::string::npos) << program;
  }
}

// Over an older install, whose module lay beside the programs in bin/ (one
// of an older ABI version here): the install removes it, so kelvato1 run
// with bin/ on PATH, as from the sysop's shell, loads its own without a word.
TEST_F(InstalledTest, AnInstallOverTheOldLayoutTakesTheModuleOutOfBin) {
  fs::remove_all(prefix / kModuleDirectory);
  fs::copy_file(WRONG_ABI_MODULE_PATH, prefix / "bin/libkelvato-rt.so");
  EXPECT_NE(install().find("Removing: " + (prefix / "bin/libkelvato-rt.so").string()),
            std::string::npos);
  EXPECT_FALSE(fs::exists(prefix / "bin/libkelvato-rt.so"));
  EXPECT_TRUE(fs::exists(prefix / kModuleDirectory / "libkelvato-rt.so"));
  ScratchBoard board;
  board.write("SF/SFFAREA.DAT", support::areaRecord("Utilities", "C:\\FILES\\"));
  board.write("FILES/SFFILES.BBS", support::crlfLines({support::entryLine("A.ZIP", "1", "A")}));
  const ProgramResult result = runFromRoot("kelvato1", {"Nightly"}, board.root(),
                                           (prefix / "bin").string() + ":/usr/bin:/bin");
  EXPECT_EQ(result.status, 0) << result.errors;
  EXPECT_EQ(result.errors, "");
}

// With no module anywhere: the usage and version all the same, and a run
// that names every place it looked in.
TEST_F(InstalledTest, WithNoModuleAnywhere) {
  fs::remove(prefix / kModuleDirectory / "libkelvato-rt.so");
  for (const char* request : {"--help", "--version"}) {
    const ProgramResult result = runFromRoot("kelvato1", {request});
    EXPECT_EQ(result.status, 0) << request << ": " << result.errors;
    std::string expected = runFromRoot("kelvato2", {request}).output;
    for (std::size_t at; (at = expected.find("kelvato2")) != std::string::npos;) {
      expected.replace(at, 8, "kelvato1");
    }
    EXPECT_EQ(result.output, expected) << request;
  }
  std::string places =
      "the current directory, /usr/bin, /bin, " + (prefix / kModuleDirectory).string();
  if (!std::string(KELVATO_MODULE_DIR).empty()) places += ", " KELVATO_MODULE_DIR;
  const ProgramResult result = runFromRoot("kelvato1", {"Nightly"});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.output, "");
  EXPECT_EQ(result.errors, kNotLoaded + "not found in " + places + "\n");
}

}  // namespace
}  // namespace kelvato::e2e
