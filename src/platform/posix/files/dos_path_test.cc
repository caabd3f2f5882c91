#include "platform/common/dos_path.h"
#include "platform/posix/files/directory_lookups.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "test_support/scratch_directory.h"

namespace kelvato {
namespace {

using support::ScratchDirectory;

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

// Where DOS stands decides what a path without its drive or root means.
TEST(PlacedDosPathTest, Table) {
  DosPlace place;
  place.drive = 'C';
  place.directories['C' - 'A'] = "SF";
  place.directories['D' - 'A'] = "BBS\\FILES";
  const DosPlace nowhere;
  struct Case {
    const DosPlace& place;
    std::string_view path;
    std::string_view placed;
  } cases[] = {
      {place, "SFFAREA.DAT", "C:\\SF\\SFFAREA.DAT"},
      {place, "FILES\\", "C:\\SF\\FILES\\"},
      {place, "..\\UTIL\\", "C:\\SF\\..\\UTIL\\"},  // climbed as any path is
      {place, "\\UTIL\\", "C:\\UTIL\\"},
      {place, "/UTIL/", "C:/UTIL/"},
      {place, "C:\\UTIL\\", "C:\\UTIL\\"},
      {place, "d:new\\", "D:\\BBS\\FILES\\new\\"},
      {place, "E:new\\", "E:new\\"},  // at E:'s root
      {place, "", "C:\\SF\\"},
      {nowhere, "SFFAREA.DAT", "SFFAREA.DAT"},
      {nowhere, "\\UTIL\\", "\\UTIL\\"},
      {nowhere, "C:UTIL\\", "C:UTIL\\"},
  };
  for (const Case& c : cases) EXPECT_EQ(placedDosPath(c.path, c.place), c.placed) << c.path;
}

TEST(ChangedDosDirectoryTest, Table) {
  struct Case {
    std::string_view current, path, changed;
  } cases[] = {
      {"", "\\sf", "SF"},           {"", "sf\\files\\", "SF\\FILES"},
      {"SF", "files", "SF\\FILES"}, {"SF", "\\", ""},
      {"SF\\FILES", "..", "SF"},    {"SF", "..\\..\\..", ""},
      {"SF", ".\\new", "SF\\NEW"},  {"SF", "/bbs//files/", "BBS\\FILES"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(changedDosDirectory(c.current, c.path), c.changed) << c.current << " " << c.path;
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

// The same answers whether names are looked up or every directory is read.
class DosPathLookupTest : public DosPathTest, public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    DosPathTest::SetUp();
    if (GetParam()) lookups_.entryExists = hostEntryExists;
  }
};

INSTANTIATE_TEST_SUITE_P(Lookups, DosPathLookupTest, ::testing::Bool(),
                         [](const auto& param) { return param.param ? "Looked" : "Listed"; });

TEST_P(DosPathLookupTest, DrivesAndSeparators) {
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
      // To be created: as DOSBox creates it.
      {"C:\\FILES\\UTIL\\new.LST", util + "/NEW.LST"},
      {"C:\\NOWHERE\\Sffiles.Bbs", scratch_.path() + "/NOWHERE/SFFILES.BBS"},
      {"C:\\FILES\\UTIL\\SFFILES.BBS\\x", util + "/SFFILES.BBS/X"},  // a file is no directory
      {"C:\\FILES\\Util\\sffiles.BAK", util + "/sffiles.bak"},
  };
  for (const Case& c : cases) EXPECT_EQ(translate(c.dosPath), c.expected) << c.dosPath;
}

// DOS names every spelling in capitals, so the entry that is its own DOS
// name is taken over a twin that matches as written.
TEST_P(DosPathLookupTest, TheCapitalsAreTakenOverAnExactName) {
  scratch_.writeFile("FILES/Util/Mixed.txt", "");
  scratch_.writeFile("FILES/Util/MIXED.TXT", "");
  scratch_.writeFile("FILES/Util/mixed.TXT", "");
  const std::string util = scratch_.path() + "/FILES/Util/";
  EXPECT_EQ(translate("C:\\FILES\\Util\\Mixed.txt"), util + "MIXED.TXT");
  EXPECT_EQ(translate("C:\\FILES\\Util\\mixed.txt"), util + "MIXED.TXT");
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

// Names that exist as DOS names them, in capitals, are taken without
// reading their directory, so a board of many areas does not list its
// files folder once per open.
TEST(DosPathLookupCountTest, DirectoriesAreReadOnlyWhenTheDosNameIsNotThere) {
  const std::set<std::string> existing = {"/bbs", "/bbs/FILES", "/bbs/FILES/SFFILES.BBS",
                                          "/bbs/FILES/sffiles.bak", "/bbs/FILES/Mixed.Txt"};
  struct Case {
    const char* dosPath;
    const char* expected;
    std::vector<std::string> looked;  // in order
    std::vector<std::string> listed;
  } cases[] = {
      {"C:\\FILES\\sffiles.bbs", "/bbs/FILES/SFFILES.BBS", {"/bbs/FILES/SFFILES.BBS"}, {}},
      {"c:\\files\\SFFILES.BBS", "/bbs/FILES/SFFILES.BBS", {"/bbs/FILES/SFFILES.BBS"}, {}},
      {"C:\\FILES\\sffiles.bak",
       "/bbs/FILES/sffiles.bak",
       {"/bbs/FILES/SFFILES.BAK", "/bbs/FILES"},
       {"/bbs/FILES"}},
      {"C:\\FILES\\mixed.txt",
       "/bbs/FILES/Mixed.Txt",
       {"/bbs/FILES/MIXED.TXT", "/bbs/FILES"},
       {"/bbs/FILES"}},
      {"C:\\Files\\New\\x.txt",
       "/bbs/FILES/NEW/X.TXT",
       {"/bbs/FILES/NEW/X.TXT", "/bbs/FILES", "/bbs/FILES/NEW"},
       {"/bbs/FILES", "/bbs/FILES/NEW"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> looked;
    std::vector<std::string> listed;
    PathLookups lookups{[](char) { return std::string("/bbs"); },
                        [&listed](const std::string& directory) {
                          listed.push_back(directory);
                          return directory == "/bbs/FILES"
                                     ? std::vector<std::string>{"SFFILES.BBS", "sffiles.bak",
                                                                "Mixed.Txt"}
                                     : std::vector<std::string>{};
                        },
                        [&](const std::string& path) {
                          looked.push_back(path);
                          return existing.count(path) > 0;
                        }};
    EXPECT_EQ(translateDosPath(c.dosPath, lookups), c.expected) << c.dosPath;
    EXPECT_EQ(looked, c.looked) << c.dosPath;
    EXPECT_EQ(listed, c.listed) << c.dosPath;
  }
}

// A directory listed in this order, as DOSBox would list it.
TEST(DosPathDosboxNamesTest, LongNamesAndTwinsByTheirDosNames) {
  const std::vector<std::string> root = {"sffiles.bbs",  "SFFILES.BBS", "uploads_2025",
                                         "uploads_2024", "My Files",    "readme.html"};
  struct Case {
    const char* dosPath;
    const char* expected;
    const char* note;  // what the run is told, if anything
  } cases[] = {
      {"C:\\SFFILES.BBS", "/bbs/SFFILES.BBS", ""},
      {"C:\\sffiles.bbs", "/bbs/SFFILES.BBS", ""},
      {"C:\\sffile~1.bbs", "/bbs/sffiles.bbs",
       "C:\\SFFILE~1.BBS: taken as sffiles.bbs, as DOSBox numbers this directory today"},
      {"C:\\UPLOAD~1\\", "/bbs/uploads_2025",
       "C:\\UPLOAD~1: taken as uploads_2025, as DOSBox numbers this directory today"},
      {"C:\\UPLOAD~2\\sffiles.bbs", "/bbs/uploads_2024/SFFILES.BBS",
       "C:\\UPLOAD~2: taken as uploads_2024, as DOSBox numbers this directory today"},
      {"C:\\myfile~1\\x", "/bbs/My Files/X", ""},
      {"C:\\README~1.HTM", "/bbs/readme.html", ""},
      // DOS cuts a long name to 8.3 first, which no entry has here.
      {"C:\\readme.html", "/bbs/README.HTM", ""},
      {"C:\\uploads_2024\\", "/bbs/UPLOADS_", ""},
      {"C:\\UPLOAD~3", "/bbs/UPLOAD~3", ""},
  };
  for (const Case& c : cases) {
    std::vector<std::string> notes;
    PathLookups lookups{[](char) { return std::string("/bbs"); },
                        [&root](const std::string& directory) {
                          return directory == "/bbs" ? root : std::vector<std::string>{};
                        },
                        {}};
    EXPECT_EQ(translateDosPath(c.dosPath, lookups,
                               [&notes](const std::string& note) { notes.push_back(note); }),
              c.expected)
        << c.dosPath;
    EXPECT_EQ(notes, *c.note ? std::vector<std::string>{c.note} : std::vector<std::string>{})
        << c.dosPath;
  }
}

// Without a drive or leading separator the lookups start at ".".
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
