#include "host/dos_path.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "host/scratch_directory.h"

namespace kelvato {
namespace {

using testing::ScratchDirectory;

TEST(MatchComponentTest, Table) {
  const std::vector<std::string> entries = {"ab", "Ab", "AB", "readme.TXT", "x"};
  struct Case {
    const char* component;
    const char* expected;
  } cases[] = {
      {"Ab", "Ab"},                  // exact wins over the other spellings
      {"aB", "AB"},                  // no exact one: the smallest by byte order
      {"README.txt", "readme.TXT"},  // the single case-insensitive match
      {"X", "x"},
      {"new.Bak", "new.Bak"},  // nothing matches: as formed
      {"a", "a"},              // a prefix is not a match
  };
  for (const Case& c : cases) {
    EXPECT_EQ(matchComponent(c.component, entries), c.expected) << c.component;
  }
}

// A small tree on the real file system, with drives C: and D: mapped.
class DosPathTest : public ::testing::Test {
 protected:
  void SetUp() override {
    scratch_.makeDirectory("FILES/Util");
    scratch_.writeFile("FILES/Util/SFFILES.BBS", "");
    scratch_.writeFile("FILES/Util/sffiles.bak", "");
    drives_['C'] = scratch_.path();
    drives_['D'] = scratch_.path() + "/FILES/";
    lookups_.driveDirectory = [this](char letter) { return drives_[letter]; };
    lookups_.directoryEntries = listHostDirectory;
  }

  std::optional<std::string> translate(std::string_view dosPath) {
    return translateDosPath(dosPath, lookups_);
  }

  ScratchDirectory scratch_;
  std::map<char, std::string> drives_;
  PathLookups lookups_;
};

TEST_F(DosPathTest, DrivesAndSeparators) {
  const std::string util = scratch_.path() + "/FILES/Util";
  struct Case {
    std::string dosPath;
    std::string expected;
  } cases[] = {
      {"C:\\FILES\\UTIL\\sffiles.bbs", util + "/SFFILES.BBS"},
      {"c:\\files\\util\\SFFILES.BAK", util + "/sffiles.bak"},
      {"C:files/util/sffiles.bbs", util + "/SFFILES.BBS"},  // no separator after the drive
      {"C:\\\\FILES\\/\\UTIL\\\\sffiles.bbs", util + "/SFFILES.BBS"},
      {"d:util\\", scratch_.path() + "/FILES/Util"},
      {"C:", scratch_.path()},
      {"C:\\FILES\\..\\files\\.\\util", scratch_.path() + "/FILES/../FILES/./Util"},
      // The drive's root has no parent: a climb above it stays at the root.
      {"C:\\..\\files\\util", util},
      {"C:\\FILES\\..\\..\\..\\FILES", scratch_.path() + "/FILES/../FILES"},
      {"d:..\\util", scratch_.path() + "/FILES/Util"},
      {"C:\\FILES\\UTIL\\new.LST", util + "/new.LST"},  // to be created: as formed
      {"C:\\NOWHERE\\Sffiles.Bbs", scratch_.path() + "/NOWHERE/Sffiles.Bbs"},
  };
  for (const Case& c : cases) EXPECT_EQ(translate(c.dosPath), c.expected) << c.dosPath;
}

TEST_F(DosPathTest, LeadingSeparatorStartsAtTheRoot) {
  std::string dosPath = scratch_.path() + "/files/util/sffiles.bbs";
  for (char& c : dosPath) c = c == '/' ? '\\' : c;
  EXPECT_EQ(translate(dosPath), scratch_.path() + "/FILES/Util/SFFILES.BBS");
}

TEST_F(DosPathTest, PathsThatNameNoHostFile) {
  drives_['E'] = "";
  for (std::string_view dosPath :
       {std::string_view("X:\\FILES\\SFFILES.BBS"), std::string_view("e:SFFILES.BBS"),
        std::string_view("C:\\FILES\0\\x", 12)}) {
    EXPECT_EQ(translate(dosPath), std::nullopt) << dosPath;
  }
}

// Without a drive or leading separator the lookups start at ".".
// Names that exist as written are taken without reading their directory, so
// a board of many areas does not list its files folder once per open.
TEST(DosPathRelativeTest, ExactNamesNeedNoDirectoryListing) {
  std::vector<std::string> asked;
  PathLookups lookups{[](char) { return std::string("/bbs"); },
                      [&asked](const std::string& directory) {
                        asked.push_back(directory);
                        return std::vector<std::string>{"SFFILES.BBS"};
                      },
                      [](const std::string& path) { return path != "/bbs/FILES/sffiles.bbs"; }};
  EXPECT_EQ(translateDosPath("C:\\FILES\\sffiles.bbs", lookups), "/bbs/FILES/SFFILES.BBS");
  EXPECT_EQ(asked, (std::vector<std::string>{"/bbs/FILES"}));
}

TEST(DosPathRelativeTest, StartsAtTheCurrentDirectory) {
  std::vector<std::string> asked;
  PathLookups lookups{[](char) { return std::string(); },
                      [&asked](const std::string& directory) {
                        asked.push_back(directory);
                        return std::vector<std::string>{"Area", "list.txt"};
                      },
                      {}};
  EXPECT_EQ(translateDosPath("AREA\\LIST.TXT", lookups), "Area/list.txt");
  EXPECT_EQ(asked, (std::vector<std::string>{".", "Area"}));
  EXPECT_EQ(translateDosPath("", lookups), "");
}

}  // namespace
}  // namespace kelvato
