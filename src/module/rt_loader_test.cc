/*
 * Tests the parts of the module search that need no real module: building the list of directories,
 * resolving the installed directory from the program's path, and reporting a search that finds
 * nothing. The first two work on strings alone; the last looks at paths expected not to exist.
 */
#include "module/rt_loader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kelvato {
namespace {

using Places = std::vector<std::string>;

// "::" splits into three empty entries, all skipped, which leaves just the "." that the list
// starts with.
TEST(ModuleSearchDirectoriesTest, TheCurrentDirectoryThenPathThenWhereItWasInstalled) {
  const struct {
    std::string path;
    std::string beside;
    std::string installed;
    Places expected;
  } cases[] = {
      {"", "", "", {"."}},
      {"/usr/bin:/bin", "", "", {".", "/usr/bin", "/bin"}},
      {"/usr/bin:/bin",
       "/opt/k/lib/kelvato",
       "/usr/lib/kelvato",
       {".", "/usr/bin", "/bin", "/opt/k/lib/kelvato", "/usr/lib/kelvato"}},
      // Empty entries (the current directory, already first) are left out.
      {":/usr/bin::/bin:", "", "", {".", "/usr/bin", "/bin"}},
      {"::", "", "", {"."}},
      // Each place once.
      {"/usr/bin:.:/usr/bin",
       "/usr/lib/kelvato",
       "/usr/lib/kelvato",
       {".", "/usr/bin", "/usr/lib/kelvato"}},
  };
  // The separator is passed as a literal, so these cases do not depend on the platform's own.
  for (const auto& c : cases) {
    EXPECT_EQ(moduleSearchDirectories(c.path, ':', c.beside, c.installed), c.expected)
        << "PATH=" << c.path;
  }
  // With ';' as separator the drive colons stay part of the names. The directory beside the
  // program repeats the first PATH entry, so it is not added again.
  EXPECT_EQ(moduleSearchDirectories("C:\\K;;D:\\Tools", ';', "C:\\K", ""),
            (Places{".", "C:\\K", "D:\\Tools"}));
}

// For "/bin/kelvato1", ".." cuts "/bin" back to "/", and "lib" then joins without a second slash.
// A program path with no separator has no known directory, so a relative name gives an empty
// result.
TEST(DirectoryBesideProgramTest, TheRelativeDirectoryFromTheProgramsOwn) {
  const struct {
    const char* program;
    const char* relative;
    const char* expected;
  } cases[] = {
      {"/opt/k/bin/kelvato1", "../lib/kelvato", "/opt/k/lib/kelvato"},
      {"/usr/bin/kelvato1", "../lib/x86_64-linux-gnu/kelvato", "/usr/lib/x86_64-linux-gnu/kelvato"},
      {"/bin/kelvato1", "../lib/kelvato", "/lib/kelvato"},
      {"/kelvato1", "../lib/kelvato", "/lib/kelvato"},
      {"/opt/k/bin/kelvato1", "./../lib//kelvato/", "/opt/k/lib/kelvato"},
      {"/opt/k/bin/kelvato1", "/usr/lib/kelvato", "/usr/lib/kelvato"},
      {"C:\\KELVATO\\kelvato1.exe", ".", "C:\\KELVATO"},
      {"C:\\KELVATO\\bin\\kelvato1.exe", "..\\lib", "C:\\KELVATO\\lib"},
      {"", "../lib/kelvato", ""},
      {"kelvato1", "../lib/kelvato", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(directoryBesideProgram(c.program, c.relative), c.expected)
        << c.program << " + " << c.relative;
  }
}

TEST(FindModuleTest, NothingFoundNamesEveryPlaceTried) {
  const ModuleSearch search =
      findModule({"/nonexistent/kelvato-a", "/nonexistent/kelvato-b/lib/kelvato"});
  // found stays false only when no candidate file was there; one that fails to load would set it
  // and leave its own reason instead.
  EXPECT_FALSE(search.found);
  EXPECT_FALSE(search.module);
  EXPECT_EQ(search.reason,
            "not found in /nonexistent/kelvato-a, "
            "/nonexistent/kelvato-b/lib/kelvato");
}

}  // namespace
}  // namespace kelvato
